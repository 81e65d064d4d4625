#include "app/services/renewal/pair_entry_line.h"

#include "lib/json/members.h"

namespace korvel::app {

namespace {

// A text member that is not empty.
std::optional<std::string> textAt(const json::Json& object, std::string_view key) {
  std::optional<std::string> value = json::textMember(object, key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

PairEntryCurrent PairEntryCurrent::of(const EntryOptions& options) {
  PairEntryCurrent current;
  current.kind = textAt(options.currentEntry, "kind").value_or("");
  current.paidUntil = textAt(options.currentEntry, "paid_until");
  current.trialEndsAt = textAt(options.currentEntry, "trial_ends_at");
  current.speedLimitMbps = json::integerMember(options.currentEntry, "speed_limit_mbps");
  return current;
}

std::optional<PairEntryLineKind> pairEntrySettingsLineFor(const std::optional<EntryOptions>& options) {
  if (!options) return std::nullopt;
  if (options->entrySwitch.is_object()) return PairEntryLineKind::switching;
  const std::string kind = PairEntryCurrent::of(*options).kind;
  if (kind == "trial") return PairEntryLineKind::trial;
  if (kind == "free") return PairEntryLineKind::free;
  if (kind == "legacy_free") return PairEntryLineKind::legacyFree;
  if (kind == "personal" || kind == "shared") return PairEntryLineKind::paid;
  return std::nullopt;
}

}  // namespace korvel::app
