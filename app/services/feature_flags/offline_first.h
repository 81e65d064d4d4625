#pragma once

// OfflineFirstPolicy: one server-controlled switch for starting from kept state without
// the network (the Draxo client's profile cache and offline start, the free tier's kept
// allocation, the service configuration request). Kept in the preferences under
// "draxo_offline_first_v1"; on until a stored or server value says otherwise.

#include <optional>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class OfflineFirstPolicy {
 public:
  static constexpr std::string_view kPreferenceKey = "draxo_offline_first_v1";
  static constexpr bool kInitiallyEnabled = true;

  static bool enabled();
  // The "draxo_offline_first" member of the account info (none when absent): on unless it
  // is exactly false. Stored without waiting; errors ignored.
  static void applyServerValue(const std::optional<json::Json>& member);
  // Takes the stored value while no server value is known. Errors are ignored.
  static toolkit::async::Task<> restore();
  // Back to the state of a new process.
  static void restoreDefaults();
};

}  // namespace korvel::app
