#pragma once

// GatewayCheckoutAccess: whether this account may pay through a web payment gateway, and the
// checkout country that decides prices and methods, for the screens that sell outside the
// purchase screen (past-due payment, renewals, recurring subscriptions, referral, free-tier
// upsell, gifts, the buttons of notices).
//
//   GatewayCheckoutVerdict verdict = co_await GatewayCheckoutAccess::context();
//   if (verdict.allowed) openCheckout(verdict.checkoutCountry);
//   bool allowed = co_await GatewayCheckoutAccess::allowed();   // no request on this platform
//
// The verdict comes from the account information read for a checkout (6 s at most). When the
// background daemon is not in step with the app's sign-in and the account does not allow
// gateway checkout itself, the country the server last confirmed for this account revision
// (CheckoutGatewayStickySession) still applies while the tunnel is up (its status read within
// 500 ms), so that the country does not change under the user. context never fails: any
// failure gives `allowed` as the daemon step answered, no country and no catalogue failure.

#include <functional>
#include <optional>
#include <string>

#include "app/models/account_info.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kCheckoutAccountReadTimeout = std::chrono::seconds(6);
inline constexpr time::Duration kCheckoutTunnelStatusTimeout = std::chrono::milliseconds(500);

struct GatewayCheckoutVerdict {
  bool allowed = false;
  // Upper case; empty when unknown.
  std::string checkoutCountry;
  bool storeCatalogFailed = false;

  friend bool operator==(const GatewayCheckoutVerdict&, const GatewayCheckoutVerdict&) = default;
};

// What the verdict is made from; the production steps are those of defaultSteps().
struct GatewayCheckoutSteps {
  // Whether the background daemon is in step with the app's sign-in.
  std::function<toolkit::async::Future<bool>()> daemonInStep;
  // The account information read for a checkout.
  std::function<toolkit::async::Future<DataOrFailure<AccountInfo>>()> readAccount;
  // The account revision now.
  std::function<int()> accountRevision;
  // Whether the VPN tunnel is connected right now.
  std::function<toolkit::async::Future<bool>()> tunnelConnected;
};

class GatewayCheckoutAccess {
 public:
  // true at once when the daemon step answers true (always on this platform, with no
  // request); otherwise the `allowed` of context().
  static toolkit::async::Future<bool> allowed();
  static toolkit::async::Future<GatewayCheckoutVerdict> context();
  // A broken store catalogue reported by a store checkout: no decision on this platform
  // (none at once, nothing done).
  static std::optional<bool> reportBrokenStore(bool unresponsive = false);

  // The app's own steps: the token refresher's daemon step, getAccountInfo for a checkout,
  // the API client's revision and MyVPN::status.
  static GatewayCheckoutSteps defaultSteps();
  // context() made from the given steps.
  static toolkit::async::Task<GatewayCheckoutVerdict> contextWith(GatewayCheckoutSteps steps);
  static toolkit::async::Task<bool> allowedWith(GatewayCheckoutSteps steps);
};

}  // namespace korvel::app
