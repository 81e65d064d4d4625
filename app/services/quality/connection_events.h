#pragma once

// ConnectionEvents: connection telemetry. What exists so far: the global error hooks (marks
// itself installed) and application errors, written to the debug log under the tag
// "connection_events" until telemetry is sent.

#include <optional>
#include <string>

namespace korvel::app {

class ConnectionEvents {
 public:
  static void installErrorHooks();
  static bool errorHooksInstalled();
  // Never fails.
  static void appError(const std::string& error, const std::string& place, const std::string& code = "unknown",
                       const std::optional<std::string>& stack = std::nullopt);
};

}  // namespace korvel::app
