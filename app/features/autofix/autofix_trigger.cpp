/*
 * Takes in connect and disconnect reports, logs them and raises a shared revision. recordConnect
 * filters the result first, then updates the service's failure record, and raises the revision
 * last, so whoever reads localReason on that signal finds the new record.
 */
#include "app/features/autofix/autofix_trigger.h"

#include "app/services/call_results/platform_permission_code.h"
#include "lib/log/log.h"

namespace korvel::app {

void AutofixTrigger::recordConnect(const std::string& protocol, const ConnectResult& result,
                                   const std::string& serviceId) {
  if (protocol.empty() || result.reason == ConnectResultReason::superseded) return;
  const std::string detail = result.detail.value_or("");
  // A refused platform permission is the user's to grant; no fix of ours helps.
  if (detail.find(PlatformPermissionCode::kVpnPermissionDenied) != std::string::npos ||
      detail.find(PlatformPermissionCode::kSystemExtensionApprovalRequired) != std::string::npos) {
    return;
  }
  // Any remaining reason other than success counts as a failure.
  noteConnectOutcome(serviceId, result.reason == ConnectResultReason::success);
  log::debug("autofix", "connect " + protocol + " service=" + serviceId + " " + toString(result));
  revision().raise();
}

void AutofixTrigger::recordDisconnected(const std::optional<std::string>& serviceId) {
  log::debug("autofix", "disconnected service=" + serviceId.value_or(""));
  revision().raise();
}

RevisionCounter& AutofixTrigger::revision() {
  // Allocated once and not deleted, so it stays usable during static destruction.
  static auto* counter = new RevisionCounter;
  return *counter;
}

}  // namespace korvel::app
