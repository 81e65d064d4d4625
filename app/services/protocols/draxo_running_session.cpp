// The running Draxo session's renewal, revision checks and policy-recovery bookkeeping.
// Until they are kept, a started session has no timers and nothing to check.
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

void DraxoVPNProtocol::_scheduleRenewal() {}

void DraxoVPNProtocol::_rememberRunning(std::string serviceId, std::string envelope, json::Json payload) {
  (void)serviceId, (void)envelope, (void)payload;
}

bool DraxoVPNProtocol::_revisionAfterStartDue(const std::string& serviceId) {
  (void)serviceId;
  return false;
}

toolkit::async::Future<void> DraxoVPNProtocol::_checkRevision(std::string serviceId) {
  (void)serviceId;
  return toolkit::async::makeReadyFuture();
}

void DraxoVPNProtocol::_invalidateRenewalGate() {}

void DraxoVPNProtocol::_cancelSessionTimers() {}

void DraxoVPNProtocol::_clearPolicyRecovery() {}

bool DraxoVPNProtocol::_consumeRestartPermit(const DraxoPolicyRecoveryRestartPermit& permit,
                                             const std::string& serviceId) {
  (void)permit, (void)serviceId;
  return false;
}

}  // namespace korvel::app
