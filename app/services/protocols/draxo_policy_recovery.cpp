// The policy recovery's captures, observations and restart admissions. This platform's
// engine keeps no native policy-recovery state: an observation of a current capture reads
// `unsupported` (automatic repair allowed, no explicit restart permit), and the operation
// epoch moves only when the Draxo client begins or retires a native operation.

#include "app/services/protocols/draxo_policy_recovery.h"

#include <map>

#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

namespace {

struct RecoveryState {
  int operationEpoch = 0;
  std::map<std::string, std::uint64_t> generations;
};

RecoveryState& recovery() {
  static auto* s = new RecoveryState;  // process-wide, never freed
  return *s;
}

std::optional<int> latestPolicyState(const std::string& serviceId) {
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::latestGeneration(serviceId);
  if (generation == 0) return std::nullopt;
  return static_cast<int>(generation);
}

DraxoPolicyRecoveryObservationPtr observe(DraxoPolicyRecoveryCapturePtr capture, std::uint64_t generation) {
  const DraxoPolicyRecoveryState state =
      capture->isCurrent() ? DraxoPolicyRecoveryState::unsupported : DraxoPolicyRecoveryState::superseded;
  return std::make_shared<const DraxoPolicyRecoveryObservation>(std::move(capture), state, generation);
}

}  // namespace

DraxoPolicyRecoveryCapture::DraxoPolicyRecoveryCapture(std::string serviceId, AccountRequestScope scope,
                                                       int operationEpoch, std::optional<std::string> enrollmentKey,
                                                       std::function<bool()> ownershipTest,
                                                       std::optional<int> policyState)
    : serviceId(std::move(serviceId)),
      scope(std::move(scope)),
      operationEpoch(operationEpoch),
      enrollmentKey(std::move(enrollmentKey)),
      _ownershipTest(std::move(ownershipTest)),
      _policyState(policyState) {}

bool DraxoPolicyRecoveryCapture::isCurrent() const {
  try {
    if (!scope.isCurrentNativeSession()) return false;
    if (_ownershipTest && !_ownershipTest()) return false;
    if (operationEpoch != DraxoVPNProtocol::operationEpoch()) return false;
    if (enrollmentKey != DraxoVPNProtocol::_enrollmentKey(serviceId)) return false;
    return !_policyState || _policyState == latestPolicyState(serviceId);
  } catch (...) {
    return false;
  }
}

DraxoPolicyRecoveryObservation::DraxoPolicyRecoveryObservation(DraxoPolicyRecoveryCapturePtr capture,
                                                               DraxoPolicyRecoveryState state,
                                                               std::uint64_t generation)
    : _capture(std::move(capture)), _state(state), _generation(generation) {}

bool DraxoPolicyRecoveryObservation::isCurrent() const {
  return _capture && _capture->isCurrent() && latestGeneration(_capture->serviceId) == _generation;
}

bool DraxoPolicyRecoveryObservation::allowsAutomaticRepair() const {
  if (!isCurrent()) return false;
  return _state == DraxoPolicyRecoveryState::active || _state == DraxoPolicyRecoveryState::connecting ||
         _state == DraxoPolicyRecoveryState::unsupported;
}

std::uint64_t DraxoPolicyRecoveryObservation::latestGeneration(const std::string& serviceId) {
  const auto& generations = recovery().generations;
  const auto it = generations.find(serviceId);
  return it == generations.end() ? 0 : it->second;
}

std::uint64_t DraxoPolicyRecoveryObservation::publish(const std::string& serviceId) {
  return ++recovery().generations[serviceId];
}

void DraxoPolicyRecoveryObservation::reset() { recovery() = RecoveryState{}; }

DraxoPolicyRecoveryRestartAdmission::DraxoPolicyRecoveryRestartAdmission(
    DraxoPolicyRecoveryObservationPtr observation)
    : _observation(std::move(observation)) {}

bool DraxoPolicyRecoveryRestartAdmission::admitOwnerContinuation(
    OwnedDraxoStop ownedStop, std::function<bool()> ownershipTest, std::function<bool()> markIssued,
    std::function<void(PhysicalStop)> physicalStopReceiver, OwnedDraxoRestart ownedRestart) {
  if (_admitted || !_observation || !_observation->allowsAutomaticRepair()) return false;
  _admitted = true;
  _ownedStop = std::move(ownedStop);
  _ownedRestart = std::move(ownedRestart);
  _markIssued = std::move(markIssued);
  _physicalStopReceiver = std::move(physicalStopReceiver);
  const DraxoPolicyRecoveryCapturePtr& original = _observation->originalCapture();
  // The restarted tunnel's reading is published first, so the fresh capture records it as
  // the latest and the reading of the tunnel it replaces goes stale.
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::publish(original->serviceId);
  _freshCapture = DraxoVPNProtocol::capturePolicyRecovery(original->serviceId, std::move(ownershipTest),
                                                          original->scope);
  _freshObservation = observe(_freshCapture, generation);
  return true;
}

bool DraxoPolicyRecoveryRestartAdmission::nativeIssued() {
  if (!_admitted || !_markIssued) return false;
  return _markIssued();
}

void DraxoPolicyRecoveryRestartAdmission::physicalStopKnown(PhysicalStop stop) {
  if (_admitted && _physicalStopReceiver) _physicalStopReceiver(std::move(stop));
}

int DraxoVPNProtocol::operationEpoch() { return recovery().operationEpoch; }

void DraxoVPNProtocol::_raiseOperationEpoch() { ++recovery().operationEpoch; }

// The enrolment flow is not in this build, so there is no enrolment key to change under a
// start or a capture.
std::optional<std::string> DraxoVPNProtocol::_enrollmentKey(const std::string& serviceId) {
  return DraxoEnrollment::_enrollmentKey(serviceId).text();
}

DraxoPolicyRecoveryCapturePtr DraxoVPNProtocol::capturePolicyRecovery(const std::string& serviceId,
                                                                      std::function<bool()> ownershipTest,
                                                                      std::optional<AccountRequestScope> accountScope) {
  AccountRequestScope scope =
      accountScope ? std::move(*accountScope) : captureAccountRequestScope(MyApiAccountClient::instance());
  return std::make_shared<DraxoPolicyRecoveryCapture>(serviceId, std::move(scope), operationEpoch(),
                                                      _enrollmentKey(serviceId), std::move(ownershipTest),
                                                      latestPolicyState(serviceId));
}

DraxoPolicyRecoveryObservationPtr DraxoVPNProtocol::readPolicyRecovery(DraxoPolicyRecoveryCapturePtr capture) {
  const std::uint64_t generation = DraxoPolicyRecoveryObservation::latestGeneration(capture->serviceId);
  return observe(std::move(capture), generation);
}

toolkit::async::Future<std::optional<DraxoPolicyRecoveryRestartPermit>>
DraxoVPNProtocol::prepareExplicitPolicyRecoveryRestart(DraxoPolicyRecoveryCapturePtr capture) {
  std::optional<DraxoPolicyRecoveryRestartPermit> permit;
  if (capture) {
    const DraxoPolicyRecoveryObservationPtr observation = readPolicyRecovery(capture);
    const DraxoPolicyRecoveryState state = observation->state();
    if (observation->isCurrent() &&
        (state == DraxoPolicyRecoveryState::active || state == DraxoPolicyRecoveryState::held ||
         state == DraxoPolicyRecoveryState::unknown)) {
      if (state == DraxoPolicyRecoveryState::unknown) DraxoPolicyRecoveryObservation::publish(capture->serviceId);
      permit = DraxoPolicyRecoveryRestartPermit{std::move(capture)};
    }
  }
  return toolkit::async::makeReadyFuture(std::move(permit));
}

}  // namespace korvel::app
