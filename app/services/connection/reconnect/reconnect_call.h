#pragma once

// ReconnectCall: everything one MyVPN::reconnectIfActive call holds from its start to its
// clean-up, and the named steps its phases share: the currency test, the services fetch and
// the configuration load (both inside `own`, so that they pass the call's own hold), and the
// policy-capture entry an owned Draxo restart moves the call along with.
//
//   auto call = ReconnectCall::begin(serviceId, std::move(options));
//   if (!call->isCurrent()) ...                       // superseded: onSuperseded was called
//   Future<DataOrFailure<ActiveServiceList>> list = call->fetchServices();
//   Future<bool> up = call->own([&] { return MyVPN::connectService(...); });
//
// The phases live beside this file: the search for a usable replacement, stopOriginal, the
// hold plan and the connect phase; my_vpn_reconnect.cpp runs them in order and cleans up.
// Everything runs on the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/call_results/physical_stop.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_plan.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::reconnect {

class ReconnectCall : public std::enable_shared_from_this<ReconnectCall> {
 public:
  // Takes the expected revision, the attempt (the caller's or an own one), the account
  // revision, the scope, the sign-in flag, the old driver with its physical stop and the
  // replacement id now.
  static std::shared_ptr<ReconnectCall> begin(std::string serviceId, ReconnectOptions options);

  const std::string serviceId;
  const ReconnectOptions options;
  const std::string replacementId;
  const VPNConfigurationApplyAttemptPtr attempt;
  // The attempt was made by this call (and is finished by it).
  const bool ownAttempt;
  const int accountRevision;
  const AccountRequestScope scope;
  const bool signedIn;
  const VpnDriver oldDriver;
  const PhysicalStop physicalStop;

  // The intent revision the call owns; moves forward only by adopting a revision its own
  // stop or connect (or an owned restart of its policy capture) took.
  int expected = 0;
  // Only when the old driver is the Draxo driver.
  DraxoPolicyRecoveryCapturePtr capture;
  std::function<void()> releaseLease;
  // The revision this call's own stop takes, once it began one.
  std::optional<int> stopRevision;
  std::optional<int> holdToken;
  std::optional<int> gateToken;
  ReconnectHoldPlan plan;
  std::optional<VPNProtocolType> kind;
  ActiveServicePtr usable;

  // The currency test of the algorithm: the expected revision, the account revision, the
  // credentials and the attempt still hold. A failed test calls onSuperseded.
  bool isCurrent();
  // The same test without calling onSuperseded, for the tests handed to other parts.
  bool stillCurrent() const;
  // The test of the call's own stop, which takes stopRevision as it begins: its first test
  // runs before the call adopted that revision, every later one after.
  bool ownsStop(int stopRevision) const;
  // As a test others may keep: false once the call is gone.
  std::function<bool()> currentTest();
  std::function<bool()> quietTest();

  // The account's services (the caller's source or the backend's list), inside own.
  toolkit::async::Future<DataOrFailure<ActiveServiceList>> fetchServices();
  // The service's configuration for the kind (the caller's loader or the controller's).
  toolkit::async::Future<DataOrFailure<ActiveServicePtr>> load(ActiveServicePtr service, VPNProtocolType kind);

  // Runs the body with the hold token, else the app-gate token, so its backend requests pass
  // this call's hold; with neither it simply runs the body.
  template <class Body>
  auto own(Body&& body) {
    return ReconnectHold::bypass(std::forward<Body>(body), holdToken ? holdToken : gateToken);
  }

  // Makes the policy capture of a Draxo old driver and files the call's adopt, complete and
  // issued under it in _policyIntentContinuations; nothing for other drivers.
  void enterPolicyContinuation();
  void leavePolicyContinuation();

  ReconnectCall(std::string serviceId, ReconnectOptions options, VPNConfigurationApplyAttemptPtr attempt,
                bool ownAttempt, VpnDriver oldDriver, AccountRequestScope scope);
};

using CallPtr = std::shared_ptr<ReconnectCall>;

// The outcome of the search for a usable replacement.
enum class SearchOutcome {
  usable,     // call->usable and call->kind are set
  notFound,   // every try ended without a usable service; the old tunnel is untouched
  stopped,    // a leave-now exit (superseded, the replacement confirmed gone, ...)
};

// The search (with a second, confirming read before a missing replacement stops anything).
toolkit::async::Task<SearchOutcome> searchReplacement(CallPtr call);

// Stops the old tunnel under the call's ownership; true only when this call stopped it.
toolkit::async::Task<bool> stopOriginal(CallPtr call, bool holdTraffic);

// The hold plan of a live old tunnel; false when the call stopped being current.
toolkit::async::Task<bool> makeHoldPlan(CallPtr call);

// The connect phase: true when a connect of the replacement answered true.
toolkit::async::Task<bool> connectPhase(CallPtr call);

// Tells the user that the running service's tunnel was stopped because the service is no
// longer in the account.
void tellServiceGone(const ReconnectCall& call);

}  // namespace korvel::app::reconnect
