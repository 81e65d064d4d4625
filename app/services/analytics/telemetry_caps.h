#pragma once

// TelemetryCaps: the diagnostic journal's per-name rate cap and the names it applies to,
// which the backend may tune in the reply to a diagnostic upload. Not stored: every start
// begins with the defaults.

#include <set>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class TelemetryCaps {
 public:
  static constexpr int kDefaultNamePerMinute = 300;

  // Events of one limited name admitted per minute; 0 switches the cap off.
  static int namePerMinute();
  static const std::set<std::string>& limitedNames();
  // The only names that may be limited, and the names that never are.
  static const std::set<std::string>& appList();
  static const std::set<std::string>& protectedNames();

  // The "client_limits" member of an upload's reply; invalid parts are ignored with a
  // debug line.
  static void applyServerLimits(const json::Json& limits);
  static bool isLimited(std::string_view name);
  static bool isKeyEvent(std::string_view name) { return !isLimited(name); }
  // Back to the values every start begins with.
  static void restoreDefaults();
};

}  // namespace korvel::app
