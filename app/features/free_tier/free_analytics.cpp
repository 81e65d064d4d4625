/*
 * Flattens an event into one debug log line, the name followed by its properties as key=value
 * pairs.
 */
#include "app/features/free_tier/free_analytics.h"

#include "lib/log/log.h"

namespace korvel::app {

void FreeAnalytics::track(const std::string& event, const json::Json& properties) {
  try {
    std::string line = event;
    if (properties.is_object()) {
      for (const auto& [key, value] : properties.items()) {
        // Strings go in bare because dump() would put quotes around them.
        line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
      }
    }
    log::debug("free_analytics", line);
  } catch (...) {
    // An event that cannot be recorded changes nothing.
  }
}

}  // namespace korvel::app
