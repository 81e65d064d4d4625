/*
 * Names the two test triggers and picks a test's download size from its trigger and network type.
 */
#include "app/services/quality/speed/speed_test_request.h"

namespace korvel::app {

const char* speedTestTriggerName(SpeedTestTrigger trigger) {
  return trigger == SpeedTestTrigger::agent ? "agent" : "auto";
}

std::string speedTestTriggerText(SpeedTestTrigger trigger) {
  return std::string("SpeedTestTrigger.") + speedTestTriggerName(trigger);
}

bool SpeedTestBudget::unmetered(const std::string& networkType) {
  return networkType == "wifi" || networkType == "ethernet";
}

std::optional<SpeedTestBudget> SpeedTestBudget::forTrigger(SpeedTestTrigger trigger, const std::string& networkType) {
  // Checked before the trigger, so on "wifi" both triggers get 5242880 bytes; on "cellular" an
  // agent test gets 2097152.
  if (unmetered(networkType)) return SpeedTestBudget{.bytes = kUnmeteredBytes};
  if (trigger == SpeedTestTrigger::automatic) return std::nullopt;
  return SpeedTestBudget{.bytes = kMeteredBytes};
}

}  // namespace korvel::app
