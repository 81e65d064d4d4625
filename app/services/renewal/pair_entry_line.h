#pragma once

// What the settings of an automatic pair entry say about the entry its exit has now, read
// from the entry options that the pair-entry watch holds.
//
//   std::optional<PairEntrySettingsLine> line = pairEntrySettingsLineFor(options);
//   PairEntryCurrent current = PairEntryCurrent::of(*options);   // its kind, dates and limit

#include <cstdint>
#include <optional>

#include "app/models/entry_options.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

enum class PairEntrySettingsLine { switching, trial, paid, free, legacyFree };
// The name the settings page knew the line by.
using PairEntryLineKind = PairEntrySettingsLine;

// The current entry's facts a settings line shows; all none without a current entry.
struct PairEntryCurrent {
  EntryKind kind = EntryKind::unknown;
  std::optional<time::MicroTime> paidUntil;
  std::optional<time::MicroTime> trialUntil;
  std::optional<std::int64_t> speedLimitMbps;
  // The entry is a seat in a shared entry server.
  bool shared() const { return kind == EntryKind::shared; }

  static PairEntryCurrent of(const EntryOptions& options);
};

// None without options; switching while a switch is being prepared; none when the entry is
// off or there is none; legacy free for a legacy or free-forever entry in any state; else by
// its state: a trial (only with a trial record), the free entry, or an active free or paid
// (personal, shared) entry; none otherwise.
std::optional<PairEntrySettingsLine> pairEntrySettingsLineFor(const std::optional<EntryOptions>& options);

}  // namespace korvel::app
