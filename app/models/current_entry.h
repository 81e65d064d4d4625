#pragma once

// CurrentEntry: the paired entry an exit has now (its kind, its state, until when it is paid,
// a trial and the end of its hold), read from the "current_entry" of the entry options.
//
//   std::optional<CurrentEntry> current = CurrentEntry::fromJson(body["current_entry"]);
//   if (current && current->trial) current->trial->daysLeft(clock.wallNow());   // 0 on its last day

#include <cstdint>
#include <optional>

#include "app/models/entry_kind.h"
#include "app/models/entry_state.h"
#include "lib/json/json.h"
#include "lib/time/local_time.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct EntryTrial {
  // The trial's end, a UTC instant.
  time::MicroTime until;

  // Whole local calendar days from the day of `now` to the trial's last day (negative once
  // past): 0 on the last day, 1 the day before.
  std::int64_t daysLeft(time::WallTime now, const time::UtcOffsetAt& offset = time::processUtcOffset) const;
  // None unless an object whose "until" reads as an instant: a trial without an end is none.
  static std::optional<EntryTrial> fromJson(const json::Json& value);
  friend bool operator==(const EntryTrial&, const EntryTrial&) = default;
};

struct CurrentEntry {
  EntryKind kind = EntryKind::unknown;
  EntryState state = EntryState::unknown;
  std::optional<time::MicroTime> paidUntil;
  // Only the literal true.
  bool freeForever = false;
  std::optional<std::int64_t> speedLimitMbps;
  std::optional<EntryTrial> trial;
  // Until when the entry is held for the exit (shown in its grace time).
  std::optional<time::MicroTime> holdUntil;

  // None unless an object.
  static std::optional<CurrentEntry> fromJson(const json::Json& value);
  friend bool operator==(const CurrentEntry&, const CurrentEntry&) = default;
};

}  // namespace korvel::app
