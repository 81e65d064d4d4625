#include "app/services/checkout/free_upsell_loader.h"

#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/free_upsell_route.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

async::Task<std::optional<FreeUpsell>> routedUpsell() {
  async::Task<std::optional<FreeVpnCapabilities>> reading = _freeCapabilities(std::nullopt);
  const std::optional<FreeVpnCapabilities> capabilities = co_await reading;
  async::Future<std::optional<FreeUpsell>> routing =
      upsellForRoute(capabilities ? capabilities->upsell : std::optional<FreeUpsell>());
  co_return co_await routing;
}

}  // namespace

async::Task<std::optional<FreeVpnCapabilities>> _freeCapabilities(std::optional<AccountRequestScope> scope) {
  try {
    const AccountRequestScope used = scope ? *scope : captureAccountRequestScope(MyApiAccountClient::instance());
    // Without a scope of its own the call only needs the account that is signed in when it
    // goes out (which the request checks itself).
    CurrencyTest current = scope ? scope->currencyTest() : CurrencyTest([] { return true; });
    async::Future<DataOrFailure<json::Json>> bounded =
        async::timeout(freeVpnRequest("capabilities", used, std::move(current)), kFreeCapabilitiesBound);
    const DataOrFailure<json::Json> reply = co_await bounded;
    if (!reply.isSuccess() || !reply.data()) co_return std::nullopt;
    co_return FreeVpnCapabilities::fromJson(*reply.data());
  } catch (...) {
    // A time-out or any other error counts as nothing known about the free tier.
    co_return std::nullopt;
  }
}

async::Future<std::optional<FreeUpsell>> loadFreeUpsell() { return routedUpsell().future(); }

}  // namespace korvel::app
