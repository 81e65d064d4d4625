/*
 * Supplies the migration's cut-off from one process-wide optional. Asking for the current settings
 * fills it from the environment when it is empty, configuring overwrites it, and resetting empties
 * it.
 */
#include "app/services/startup/pair_selection_settings.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

std::optional<PairSelectionSettings>& installed() {
  static auto* settings = new std::optional<PairSelectionSettings>();
  return *settings;
}

// An instant with its zone; a text without one, or one that does not read, is ignored.
std::optional<time::WallTime> instantOf(std::string_view text) {
  const std::size_t timeAt = text.find_first_of("Tt ");
  // The zone is sought only from the time separator on, so the hyphens of the date don't pass for
  // an offset: "2026-11-15T08:18:25" is ignored, "2026-11-15T08:18:25+03:00" goes on to the
  // parser.
  if (timeAt == std::string_view::npos || text.find_first_of("Zz+-", timeAt) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<time::MicroTime> parsed = time::parseIso8601(text);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

}  // namespace

PairSelectionSettings PairSelectionSettings::fromEnvironment() {
  PairSelectionSettings settings;
  const char* value = std::getenv(kFoldedRowSinceVariable);
  if (value != nullptr) {
    if (const std::optional<time::WallTime> at = instantOf(value)) settings.foldedRowSince = *at;
  }
  return settings;
}

const PairSelectionSettings& PairSelectionSettings::current() {
  if (!installed()) installed() = fromEnvironment();
  // The reference points into the shared optional, so don't hold it across reset.
  return *installed();
}

void PairSelectionSettings::configure(PairSelectionSettings settings) { installed() = std::move(settings); }

void PairSelectionSettings::reset() { installed().reset(); }

}  // namespace korvel::app
