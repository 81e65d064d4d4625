#include "windows/host/entry/log_level.h"

#include <optional>
#include <string>

#include "lib/log/log.h"

namespace korvel::runner {

void ApplyLogLevel(const char* setting) {
  const std::string_view name = setting ? setting : "";
  const std::optional<log::Level> level = name.empty() ? kDefaultLogLevel : log::levelNamed(name);
  log::setThreshold(level.value_or(kDefaultLogLevel));
  if (!level) {
    log::warning("runner", std::string(kLogLevelVariable) + "=" + std::string(name) +
                               " is no log level (debug, info, warning, error); logging at " +
                               std::string(log::levelName(kDefaultLogLevel)));
  }
}

}  // namespace korvel::runner
