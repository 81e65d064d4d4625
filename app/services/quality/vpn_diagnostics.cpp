#include "app/services/quality/vpn_diagnostics.h"

#include "lib/crypto/uuid.h"
#include "lib/log/log.h"

namespace korvel::app {

std::string VpnDiagnostics::newAttemptId() { return crypto::uuidV4(); }

void VpnDiagnostics::reportAttempt(VpnAttemptReport report) {
  const bool holds = report.scope && report.scope->isCurrent() && (!report.isCurrent || report.isCurrent()) &&
                     (!report.stillAlive || report.stillAlive());
  if (!holds) return;
  const char* event = report.outcome == VpnAttemptOutcome::started ? "tunnel_verified" : "tunnel_dead";
  log::debug("VpnDiagnostics", std::string(event) + " attempt_id=" + report.attemptId + " protocol=" + report.protocol +
                                   " service_id=" + report.serviceId + " port=" + std::to_string(report.port));
}

}  // namespace korvel::app
