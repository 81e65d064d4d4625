#pragma once

// What one speed test of the live tunnel is: why it runs, on which tunnel and network, and
// how much it may download. The scheduler builds one request per test and hands it to the
// runner (speed_test_runner.h).
//
//   std::optional<SpeedTestBudget> b = SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, "wifi");
//   SpeedTestRequest r{.trigger = SpeedTestTrigger::automatic, .serviceId = "42", .protocol = "wireguard",
//                      .networkType = "wifi", .region = "de-fra", .budget = *b};

#include <cstdint>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

// Why a test runs. The "trigger" property of the test's event is the member's short name
// ("auto" or "agent").
enum class SpeedTestTrigger {
  // Armed after a connect, for a sample of devices.
  automatic,
  // Asked for by the backend through a measurement request.
  agent,
};

// "auto" or "agent".
const char* speedTestTriggerName(SpeedTestTrigger trigger);
// "SpeedTestTrigger.auto" or "SpeedTestTrigger.agent".
std::string speedTestTriggerText(SpeedTestTrigger trigger);

// The limit of one test: the exact size of its download and the longest it may take.
struct SpeedTestBudget {
  static constexpr std::int64_t kUnmeteredBytes = 5242880;
  static constexpr std::int64_t kMeteredBytes = 2097152;

  std::int64_t bytes = 0;
  time::Duration maxDuration = std::chrono::seconds(15);

  // "wifi" and "ethernet" are unmetered. An automatic test gets no budget on any other
  // network type (so none runs there); a requested test gets the smaller one.
  static std::optional<SpeedTestBudget> forTrigger(SpeedTestTrigger trigger, const std::string& networkType);
  static bool unmetered(const std::string& networkType);
};

struct SpeedTestRequest {
  SpeedTestTrigger trigger = SpeedTestTrigger::automatic;
  std::string serviceId;
  // The backend name of the tunnel's protocol ("wireguard", "korvel-draxo", ...).
  std::string protocol;
  // "wifi", "ethernet", "cellular" or "unknown".
  std::string networkType = "unknown";
  std::optional<std::string> region;
  SpeedTestBudget budget;
  // The measurement request's id, for `agent` tests only.
  std::optional<std::int64_t> requestId;
};

}  // namespace korvel::app
