// RireConnectPolicy::openUpgradeCheckout: the refresh, the checkout address and the browser.

#include <chrono>
#include <utility>

#include "app/services/checkout/window/checkout_window.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/client_link/upgrade/rire_upgrade_address.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The site origin is chosen when it can be within this; the one already selected otherwise.
constexpr std::chrono::seconds kSiteOriginBound{2};

}  // namespace

async::Future<CheckoutOutcome> RireConnectPolicy::openUpgradeCheckout(RireUpgradeCheckoutRequest request) {
  return upgradeTask(std::move(request)).future();
}

async::Task<CheckoutOutcome> RireConnectPolicy::upgradeTask(RireUpgradeCheckoutRequest request) {
  async::Future<bool> refreshing = instance().refreshGatewayAccess();
  const bool refreshed = co_await refreshing;
  if (!refreshed) co_return CheckoutOutcome::cancel;
  std::string address;
  if (request.upgradeCheckoutUrl && !text::trimUnicodeSpace(*request.upgradeCheckoutUrl).empty()) {
    address = rireServerUpgradeAddress(*request.upgradeCheckoutUrl, request.multiRoute);
  } else {
    try {
      async::Future<std::string> origin = async::timeout(SiteEndpoint::ready(), kSiteOriginBound);
      (void)co_await origin;
    } catch (...) {
      // Not ready in time: the origin already selected serves.
    }
    address = rireHandoffUpgradeAddress(request.languageCode, request.serviceId, request.multiRoute);
  }
  OpenPaymentArgs args;
  args.title = "KorvelVPN";
  async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(std::move(address), std::move(request.source), args);
  const CheckoutOutcome outcome = co_await opening;
  co_return outcome;
}

}  // namespace korvel::app
