#include "app/features/autofix/autofix_trigger.h"

#include "lib/log/log.h"

namespace korvel::app {

void AutofixTrigger::recordConnect(const std::string& protocol, const ConnectResult& result,
                                   const std::string& serviceId) {
  if (protocol.empty() || result.reason == ConnectResultReason::superseded) return;
  const std::string detail = result.detail.value_or("");
  if (detail.find("VPN_PERMISSION_DENIED") != std::string::npos ||
      detail.find("SYSTEM_EXTENSION_APPROVAL_REQUIRED") != std::string::npos) {
    return;
  }
  noteConnectOutcome(serviceId, result.reason == ConnectResultReason::success);
  log::debug("autofix", "connect " + protocol + " service=" + serviceId + " " + toString(result));
  revision().raise();
}

void AutofixTrigger::recordDisconnected(const std::optional<std::string>& serviceId) {
  log::debug("autofix", "disconnected service=" + serviceId.value_or(""));
  revision().raise();
}

RevisionCounter& AutofixTrigger::revision() {
  static auto* counter = new RevisionCounter;
  return *counter;
}

}  // namespace korvel::app
