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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/physical_stop.h"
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
  // The key that the capture expects now: the enrolment key at capture, moved on by each of
  // the capture's own cache invalidations.
  std::optional<std::string> expectedEnrollmentKey() const;
  // Drops the service's cached profiles for the capture's own reason (its key rotation)
  // while the capture is current and `allowed` (when set) holds; the capture survives it.
  toolkit::async::Future<void> invalidateOwnCache(std::function<bool()> allowed) const;

 private:
  std::function<bool()> _ownershipTest;
  std::optional<int> _policyState;
};

// What a user's connect takes to restart the running tunnel under a new owner; the next
// Draxo connect consumes it.
struct DraxoPolicyRecoveryRestartPermit {
  DraxoPolicyRecoveryCapturePtr capture;
};

// The state of the native policy recovery read for a capture. This platform's engine keeps
// none: a read answers `unsupported` while the capture is current, `superseded` otherwise.
enum class DraxoPolicyRecoveryState { active, connecting, held, unknown, unsupported, superseded };

class DraxoPolicyRecoveryObservation;
using DraxoPolicyRecoveryObservationPtr = std::shared_ptr<const DraxoPolicyRecoveryObservation>;

// One reading of the policy recovery for a capture. Readings of a service are numbered; a
// newer published reading makes every earlier one stale.
class DraxoPolicyRecoveryObservation {
 public:
  DraxoPolicyRecoveryObservation(DraxoPolicyRecoveryCapturePtr capture, DraxoPolicyRecoveryState state,
                                 std::uint64_t generation);
  // Its capture is current and no newer reading of the service was published.
  bool isCurrent() const;
  // Current, and its state is active, connecting or unsupported.
  bool allowsAutomaticRepair() const;
  DraxoPolicyRecoveryState state() const { return _state; }
  const DraxoPolicyRecoveryCapturePtr& originalCapture() const { return _capture; }

  // The latest published reading's number for the service; 0 before any.
  static std::uint64_t latestGeneration(const std::string& serviceId);
  // Takes the next number for the service (a newer reading is published).
  static std::uint64_t publish(const std::string& serviceId);
  // Forgets every number (tests, a new world).
  static void reset();

 private:
  DraxoPolicyRecoveryCapturePtr _capture;
  DraxoPolicyRecoveryState _state;
  std::uint64_t _generation;
};

// The client's recovery asks the controller to restart the running tunnel with one of
// these: the controller admits its own continuation at most once, and the client's restart
// step then reports through it when the native start was issued and which physical stop
// ends the restarted operation.
class DraxoPolicyRecoveryRestartAdmission {
 public:
  explicit DraxoPolicyRecoveryRestartAdmission(DraxoPolicyRecoveryObservationPtr observation);

  const DraxoPolicyRecoveryObservationPtr& observation() const { return _observation; }
  // At most once, and only while the observation allows automatic repair: keeps the new
  // owner's stop, restart and callbacks, makes a fresh capture bound to `ownershipTest` and
  // publishes a fresh observation for the restarted tunnel; true when admitted.
  bool admitOwnerContinuation(OwnedDraxoStop ownedStop, std::function<bool()> ownershipTest,
                              std::function<bool()> markIssued, std::function<void(PhysicalStop)> physicalStopReceiver,
                              OwnedDraxoRestart ownedRestart);
  bool admitted() const { return _admitted; }
  // After the admission: the restarted tunnel's capture and observation (none before).
  const DraxoPolicyRecoveryCapturePtr& freshCapture() const { return _freshCapture; }
  const DraxoPolicyRecoveryObservationPtr& freshObservation() const { return _freshObservation; }
  // The new owner's stop and restart, for the client's renewal of the restarted tunnel.
  const OwnedDraxoStop& ownedStop() const { return _ownedStop; }
  const OwnedDraxoRestart& ownedRestart() const { return _ownedRestart; }

  // Called by the client's restart step: the native start was issued (false before the
  // admission), and the physical stop of the restarted operation is known.
  bool nativeIssued();
  void physicalStopKnown(PhysicalStop stop);

 private:
  DraxoPolicyRecoveryObservationPtr _observation;
  bool _admitted = false;
  OwnedDraxoStop _ownedStop;
  OwnedDraxoRestart _ownedRestart;
  std::function<bool()> _markIssued;
  std::function<void(PhysicalStop)> _physicalStopReceiver;
  DraxoPolicyRecoveryCapturePtr _freshCapture;
  DraxoPolicyRecoveryObservationPtr _freshObservation;
};

}  // namespace korvel::app
