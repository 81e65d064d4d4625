#pragma once

// What the settings of an automatic pair entry say about the entry the exit has now, read
// from the entry options that the pair-entry watch holds.
//
//   std::optional<PairEntryLineKind> kind = pairEntrySettingsLineFor(options);
//   PairEntryCurrent current = PairEntryCurrent::of(*options);
//
// The current entry ("current_entry") is read as: "kind" ("trial", "free", "legacy_free",
// "personal", "shared"), "paid_until" and "trial_ends_at" (date texts), "speed_limit_mbps"
// (a whole number).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/entry_options.h"
#include "lib/json/json.h"

namespace korvel::app {

enum class PairEntryLineKind { switching, trial, paid, free, legacyFree };

struct PairEntryCurrent {
  std::string kind;
  std::optional<std::string> paidUntil;
  std::optional<std::string> trialEndsAt;
  std::optional<std::int64_t> speedLimitMbps;
  // The entry is a seat in a shared entry server.
  bool shared() const { return kind == "shared"; }

  static PairEntryCurrent of(const EntryOptions& options);
};

// None without options; switching while an entry switch is under way; otherwise by the
// current entry's kind: trial, free, legacy free, and paid for a personal or shared entry;
// none for an entry of another or no kind.
std::optional<PairEntryLineKind> pairEntrySettingsLineFor(const std::optional<EntryOptions>& options);

}  // namespace korvel::app
