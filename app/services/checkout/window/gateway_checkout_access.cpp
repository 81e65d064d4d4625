/*
 * Works out whether gateway checkout is allowed, and for which country, from steps passed in as
 * functions. contextWith asks for the daemon state, the account and the revision in that order,
 * and for the tunnel only when a remembered confirmation could matter. That confirmation lives in
 * the CheckoutGatewayStickySession singleton and is looked up by revision and client id.
 * allowedWith tries the daemon step alone first and needs the rest only when that answers false.
 */
#include "app/services/checkout/window/gateway_checkout_access.h"

#include <exception>
#include <utility>

#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

std::string upperTrimmed(const std::string& text) { return text::asciiUpper(text::trim(text)); }

Task<bool> tunnelConnectedTask() {
  Future<ConnectionStatus> reading = MyVPN::status();
  const ConnectionStatus status = co_await reading;
  co_return status == ConnectionStatus::connected;
}

Task<DataOrFailure<AccountInfo>> readForCheckout() {
  Task<DataOrFailure<AccountInfo>> reading = getAccountInfo({.forCheckout = true});
  co_return co_await reading;
}

// The tunnel is up right now; a failure or a time-out counts as not connected.
Task<bool> connectedWithin(GatewayCheckoutSteps steps) {
  try {
    // The step is called inside the try, so a throw from the call itself also counts as not
    // connected.
    Future<bool> reading = toolkit::async::timeout(steps.tunnelConnected(), kCheckoutTunnelStatusTimeout);
    co_return co_await reading;
  } catch (...) {
  }
  co_return false;
}

}  // namespace

GatewayCheckoutSteps GatewayCheckoutAccess::defaultSteps() {
  return {.daemonInStep = [] { return TokenRefresh::syncLinuxDaemonSession(); },
          .readAccount = [] { return readForCheckout().future(); },
          .accountRevision = [] { return MyApiAccountClient::instance().accountRevision(); },
          .tunnelConnected = [] { return tunnelConnectedTask().future(); }};
}

Task<bool> GatewayCheckoutAccess::allowedWith(GatewayCheckoutSteps steps) {
  Future<bool> syncing = steps.daemonInStep();
  if (co_await syncing) co_return true;
  // This asks the daemon step a second time, so the verdict rests on the newer answer.
  Task<GatewayCheckoutVerdict> verdict = contextWith(std::move(steps));
  co_return (co_await verdict).allowed;
}

Task<GatewayCheckoutVerdict> GatewayCheckoutAccess::contextWith(GatewayCheckoutSteps steps) {
  // Declared outside both try blocks, because the final return still needs it after the account
  // read has failed.
  bool inStep = false;
  try {
    // Has its own try so that a failing daemon step does not stop the account from being read.
    Future<bool> syncing = steps.daemonInStep();
    inStep = co_await syncing;
  } catch (...) {
    inStep = false;
  }
  try {
    Future<DataOrFailure<AccountInfo>> reading = toolkit::async::timeout(steps.readAccount(), kCheckoutAccountReadTimeout);
    const DataOrFailure<AccountInfo> read = co_await reading;
    const std::optional<AccountInfo>& info = read.data();
    // " ru " becomes "RU"; a read without data gives an empty country.
    const std::string country = info ? upperTrimmed(info->checkoutCountry()) : std::string();
    const bool accountAllows = info && info->allowsGatewayCheckout();
    // Taken once, after the account read, so that both confirmation checks and the country lookup
    // use the same number.
    const int revision = steps.accountRevision();
    const std::string clientId = info ? info->clientId() : std::string();
    CheckoutGatewayStickySession& sticky = CheckoutGatewayStickySession::instance();

    bool stickyApplies = false;
    // The tunnel status can cost up to 500 ms, so it is asked for only when it can change the
    // answer: with the daemon in step or the account allowing checkout, allowed is already true.
    if (!inStep && !accountAllows && info && sticky.hasConfirmationFor(revision, clientId)) {
      Task<bool> connecting = connectedWithin(steps);
      const bool connected = co_await connecting;
      // A confirmation for another revision may have come in during the wait.
      stickyApplies = connected && sticky.hasConfirmationFor(revision, clientId);
    }
    GatewayCheckoutVerdict verdict;
    // With DE on an account that does not allow checkout and KZ confirmed, this gives KZ while
    // stickyApplies is true and DE otherwise.
    verdict.checkoutCountry = sticky.effectiveCheckoutCountry(revision, clientId, accountAllows, country, stickyApplies);
    verdict.allowed = inStep || accountAllows || stickyApplies;
    verdict.storeCatalogFailed = info && info->storeCatalogFailed();
    co_return verdict;
  } catch (...) {
    log::debug("CHECKOUT", "gateway checkout access: " + toolkit::async::describe(std::current_exception()));
  }
  co_return GatewayCheckoutVerdict{.allowed = inStep};
}

Future<bool> GatewayCheckoutAccess::allowed() { return allowedWith(defaultSteps()).future(); }

Future<GatewayCheckoutVerdict> GatewayCheckoutAccess::context() { return contextWith(defaultSteps()).future(); }

std::optional<bool> GatewayCheckoutAccess::reportBrokenStore(bool) { return std::nullopt; }

}  // namespace korvel::app
