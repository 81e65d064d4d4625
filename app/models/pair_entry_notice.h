#pragma once

// PairEntryNotice: what the home screen tells about the paired entry of an exit (a switch or
// a set-up under way, a trial pending, running or ending, the free entry, its grace time, the
// direct fallback), derived from the exit's entry options at a moment.
//
//   std::optional<PairEntryNotice> notice = pairEntryNoticeFor(options, clock.wallNow());
//   memberName(PairEntryNotice::trialLastDay) == "trialLastDay"   // dismissal keys, reasons

#include <optional>
#include <string_view>

#include "app/models/entry_options.h"
#include "lib/time/local_time.h"

namespace korvel::app {

enum class PairEntryNotice {
  switching,
  provisioning,
  trialPending,
  trial,
  trialRemind,
  trialLastDay,
  freeEntry,
  freeSwitching,
  grace,
  directFallback,
};

// The member's own name ("trialRemind").
std::string_view memberName(PairEntryNotice notice);

// A switch being prepared wins over everything; else none when the entry is off or there is
// no current entry; else by the current entry's state (a trial by the local days left: the
// last day, one to three days, or more).
std::optional<PairEntryNotice> pairEntryNoticeFor(const EntryOptions& options, time::WallTime now,
                                                  const time::UtcOffsetAt& offset = time::processUtcOffset);

}  // namespace korvel::app
