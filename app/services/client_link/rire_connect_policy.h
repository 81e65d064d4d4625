#pragma once

// RireConnectPolicy: whether the app offers the outside-client (Rire) link and its
// multi-route "x2" upgrade, as the backend's account-info replies say, and whether that
// account may pay through a web gateway. Process-wide; lives for the whole process; runs on
// the app's event loop.
//
//   RireConnectPolicy& policy = RireConnectPolicy::instance();
//   policy.applyServerPolicy(info.allowsGatewayCheckout(), info.rireConnectEnabled(),
//                            info.rireMultiRouteX2Enabled(), revision);   // every current reply
//   if (policy.isEnabled()) offerTheLink();
//   auto redraw = policy.policyRevision().addScopedListener(rebuild);
//   co_await policy.refreshGatewayAccess(loadAccountInfoForCheckout);
//   CheckoutOutcome o = co_await policy.openUpgradeCheckout({.multiRoute = true, .serviceId = "42", ...});
//
// A reply for an account revision that is no longer current is ignored. An account change
// forgets the gateway allowance (which belongs to one account revision) and raises
// policyRevision; the two switches keep their values until the next reply.

#include <functional>
#include <optional>
#include <string>

#include "app/models/account_info.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class AccountRevision;
// The outcome of opening a payment page (checkout/window/checkout_window.h).
enum class CheckoutOutcome;

// What the upgrade checkout is opened for.
struct RireUpgradeCheckoutRequest {
  // The link's own upgrade address; none or blank: the site's order hand-off.
  std::optional<std::string> upgradeCheckoutUrl;
  // The UI language code (the hand-off's language prefix).
  std::string languageCode = "en";
  // The multi-route "x2" upgrade (adds its query keys), else a plain personal order.
  bool multiRoute = false;
  std::optional<std::string> serviceId;
  // Where the checkout was started from ("rire_upgrade_x2", "rire_free_paywall").
  std::string source;
};

class RireConnectPolicy {
 public:
  // Gives the account info for checkout, or none.
  using AccountLoader = std::function<toolkit::async::Future<std::optional<AccountInfo>>()>;

  static RireConnectPolicy& instance();

  // Both on until the server says otherwise.
  toolkit::async::ValueNotifier<bool>& serverEnabled() { return _serverEnabled; }
  toolkit::async::ValueNotifier<bool>& multiRouteX2Enabled() { return _multiRouteX2Enabled; }
  // Raised by one whenever anything of the policy changed or the signed-in account changed.
  toolkit::async::ValueNotifier<int>& policyRevision() { return _policyRevision; }
  bool isEnabled() const { return _serverEnabled.value(); }
  bool isMultiRouteX2Enabled() const { return _multiRouteX2Enabled.value(); }

  // Ignored unless accountRevision is the current account revision.
  void applyServerPolicy(bool gatewayCheckoutAllowed, bool connectEnabled, bool multiRouteX2Enabled,
                         int accountRevision);
  // The same with the three values of the account info.
  void applyAccountInfo(const AccountInfo& info, int accountRevision);
  // Makes sure the stored gateway allowance belongs to the current account: while signed in
  // and without an allowance for the current revision, asks `accountLoader` and applies what
  // it gives while the revision holds. Its failures are swallowed; always completes with true.
  toolkit::async::Future<bool> refreshGatewayAccess(AccountLoader accountLoader = nullptr);
  // Builds the checkout address of an upgrade and opens it in the system browser; `cancel`
  // when the refresh does not answer true, else CheckoutWindow::openPayment's outcome.
  // (Defined with the upgrade's addresses in upgrade/, which alone reaches the checkout.)
  toolkit::async::Future<CheckoutOutcome> openUpgradeCheckout(RireUpgradeCheckoutRequest request);

  // The gateway-checkout allowance of the last apply and its revision.
  const std::optional<bool>& gatewayCheckoutAllowed() const { return _gatewayCheckoutAllowed; }
  const std::optional<int>& gatewayCheckoutRevision() const { return _gatewayCheckoutRevision; }
  // The stored allowance while it belongs to the current account revision (a stored true
  // only while signed in); none otherwise.
  std::optional<bool> _currentServerGatewayCheckoutAllowed();

  // Back to the start values (tests, a new world).
  void reset();

 private:
  RireConnectPolicy() = default;

  void _ensureAccountListener();
  void _onAccountRevisionChanged();
  void raiseRevision() { _policyRevision.setValue(_policyRevision.value() + 1); }
  static toolkit::async::Task<bool> refreshTask(AccountLoader accountLoader);
  static toolkit::async::Task<CheckoutOutcome> upgradeTask(RireUpgradeCheckoutRequest request);

  toolkit::async::ValueNotifier<bool> _serverEnabled{true};
  toolkit::async::ValueNotifier<bool> _multiRouteX2Enabled{true};
  toolkit::async::ValueNotifier<int> _policyRevision{0};
  std::optional<bool> _gatewayCheckoutAllowed;
  std::optional<int> _gatewayCheckoutRevision;
  // The listener on the account revision, and the counter it was installed on (a test world
  // that makes a new API client gets a new counter, and the policy follows it).
  bool _listening = false;
  const AccountRevision* _listenedTo = nullptr;
  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace korvel::app
