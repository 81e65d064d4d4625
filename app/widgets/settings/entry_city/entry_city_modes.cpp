/*
 * Holds the entry-city rules as plain functions without state of their own; the set of assigned
 * cities belongs to the caller. Text from outside goes through entryCityModeOf, so letter case and
 * outer spaces do not matter and unknown codes never reach the set.
 */
#include "app/widgets/settings/entry_city/entry_city_modes.h"

#include <algorithm>
#include <chrono>

#include "lib/text/trimmed_lower.h"

namespace korvel::app {

const std::vector<std::string>& entryCityModes() {
  static const std::vector<std::string> modes = {"auto", "mow", "led", "ovb"};
  return modes;
}

std::optional<std::string> entryCityModeOf(std::string_view text) {
  std::string mode = text::trimmedAsciiLower(text);
  const std::vector<std::string>& modes = entryCityModes();
  if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return std::nullopt;
  return mode;
}

void rememberAssignedCity(std::set<std::string>& assigned, std::string_view code) {
  std::optional<std::string> mode = entryCityModeOf(code);
  if (mode && *mode != "auto") assigned.insert(std::move(*mode));
}

bool entryCityChoosable(std::string_view code, std::string_view selectedMode, const std::set<std::string>& assigned,
                        const ServiceEntryCitiesState* loaded) {
  const std::string c = text::trimmedAsciiLower(code);
  // Only the code is normalised here; selectedMode must already be in lower case and trimmed.
  if (c == "auto" || c == selectedMode || assigned.contains(c)) return true;
  return loaded == nullptr || loaded->isCityAvailable(c);
}

std::int64_t entryCityCooldownLeft(std::optional<time::MonoTime> end, std::int64_t countdown, time::MonoTime now) {
  if (!end || countdown <= 0 || *end <= now) return 0;
  const time::Duration rest = *end - now;
  // A started second counts in full.
  const std::int64_t seconds = std::chrono::ceil<std::chrono::seconds>(rest).count();
  // With 9.2 seconds to the end and 12 ticks left this gives 10; with 8 ticks left it gives 8.
  return std::min(countdown, seconds);
}

std::string entryCityCooldownClock(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  const std::int64_t rest = seconds % 60;
  // 65 gives 1 and a rest of 5, so the zero is added: "1:05".
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace korvel::app
