#pragma once

// The Draxo client's policy recovery as the controller sees it: a capture of who owns the
// running Draxo tunnel at one moment, the observation read for a capture, the permit a
// user's connect takes to restart under a new owner, and the admission with which the
// client's recovery restarts the running tunnel through the controller.
//
//   DraxoPolicyRecoveryCapturePtr capture = DraxoVPNProtocol::capturePolicyRecovery(id, owns);
//   std::optional<DraxoPolicyRecoveryRestartPermit> permit =
//       co_await DraxoVPNProtocol::prepareExplicitPolicyRecoveryRestart(capture);
//   if (!capture->isCurrent()) ...   // the tunnel, the account or the policy moved on
//
// The controller hands every Draxo driver an owned stop and an owned restart: the client
// stops the running tunnel only through the stop the owned stop answers (which refuses once
// the controller moved on), and restarts it only through the owned restart.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/physical_stop.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoPolicyRecoveryCapture;
class DraxoPolicyRecoveryRestartAdmission;
using DraxoPolicyRecoveryCapturePtr = std::shared_ptr<DraxoPolicyRecoveryCapture>;
using DraxoPolicyRecoveryRestartAdmissionPtr = std::shared_ptr<DraxoPolicyRecoveryRestartAdmission>;

// A stop of the running tunnel taken now and performed later (the controller's conditional
// stop); it answers whether the tunnel was stopped.
using OwnedTunnelStop = std::function<toolkit::async::Future<bool>()>;
// Given the client's own test, the stop of the tunnel this owner still holds; throws a state
// error when the controller no longer owns that tunnel.
using OwnedDraxoStop = std::function<OwnedTunnelStop(std::function<bool()> test)>;
// Restarts the running tunnel as a new intent of the controller with the client's start step;
// true when the tunnel was restarted and the controller adopted it.
using OwnedDraxoRestart = std::function<toolkit::async::Future<bool>(
    DraxoPolicyRecoveryRestartAdmissionPtr admission, std::function<toolkit::async::Future<bool>()> start)>;

// Who owned the running Draxo tunnel when it was taken.
class DraxoPolicyRecoveryCapture {
 public:
  DraxoPolicyRecoveryCapture(std::string serviceId, AccountRequestScope scope, int operationEpoch,
                             std::optional<std::string> enrollmentKey, std::function<bool()> ownershipTest,
                             std::optional<int> policyState);
  const std::string serviceId;
  const AccountRequestScope scope;
  const int operationEpoch;
  const std::optional<std::string> enrollmentKey;
  // The native session of the scope still holds, the ownership test answers true, the
  // operation epoch and the enrolment key are unchanged and the recorded policy state is
  // still the latest; any error counts as false.
  bool isCurrent() const;

 private:
  std::function<bool()> _ownershipTest;
  std::optional<int> _policyState;
};

// What a user's connect takes to restart the running tunnel under a new owner; the next
// Draxo connect consumes it.
struct DraxoPolicyRecoveryRestartPermit {
  DraxoPolicyRecoveryCapturePtr capture;
};

}  // namespace korvel::app
