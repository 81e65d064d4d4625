#pragma once

// ClientPollPolicy: intervals and sizes the backend may tune in the account info reply.
// Each key has a built-in default and fixed bounds; a server value is kept as sent and
// clamped when read. The last server values are kept in the preferences under
// "client_poll_policy_v1" and taken again at start.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ClientPollPolicy {
 public:
  static constexpr std::string_view kPreferenceKey = "client_poll_policy_v1";

  struct Entry {
    std::string_view key;
    std::int64_t defaultValue;
    std::int64_t minimum;
    std::int64_t maximum;
  };
  // The keys in their order.
  static const std::vector<Entry>& table();

  // The key's value, clamped to its bounds; its default when the server sent none. A key
  // outside the table throws std::invalid_argument (a programming error).
  static std::int64_t value(std::string_view key);
  static std::chrono::seconds seconds(std::string_view key) { return std::chrono::seconds(value(key)); }

  static std::chrono::seconds servicesPoll() { return seconds("services_poll_s"); }
  static std::chrono::seconds servicesPollInactive() { return seconds("services_poll_inactive_s"); }
  static std::chrono::seconds tunnelCheck() { return seconds("tunnel_check_s"); }
  static std::chrono::seconds tunnelCheckJitter() { return seconds("tunnel_check_jitter_s"); }
  static double jitterShare() { return static_cast<double>(value("jitter_pct")) / 100.0; }
  static std::chrono::seconds eventsBatch() { return seconds("events_batch_s"); }
  static std::int64_t eventsBatchMax() { return value("events_batch_max"); }
  static std::chrono::seconds revisionAfterStart() { return seconds("revision_after_start_s"); }
  static std::chrono::seconds healthRaceBackoff() { return seconds("health_race_backoff_s"); }

  // The "client_poll_policy" member of the account info (none when absent): an object
  // replaces the server values, anything else drops them all. The result is stored
  // without waiting; storage errors are ignored.
  static void applyServerValue(const std::optional<json::Json>& member);
  // Takes the stored server values, at start. Errors are ignored.
  static toolkit::async::Task<> restore();

 private:
  static std::map<std::string, std::int64_t> parse(const json::Json& value);
};

}  // namespace korvel::app
