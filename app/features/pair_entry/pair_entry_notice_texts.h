#pragma once

// What the home card says for a paired entry notice: its title, body and button label (none
// for the notices that only inform), its icon and its accent colour, in the language of
// the given texts.
//
//   PairEntryNoticeTexts said = pairEntryNoticeTexts(PairEntryNotice::trialRemind, options, now, texts);
//   said.title;   // "2 days of your trial left" (the plural of the days left)

#include <optional>
#include <string>

#include "app/models/entry_options.h"
#include "app/models/pair_entry_notice.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

struct PairEntryNoticeTexts {
  std::string title;
  std::string body;
  std::optional<std::string> button;
};

// The speed limit the free entry has: the current entry's, else the free option's, else 10.
std::int64_t pairEntryFreeSpeedMbps(const EntryOptions& options);

PairEntryNoticeTexts pairEntryNoticeTexts(PairEntryNotice notice, const EntryOptions& options, time::WallTime now,
                                          const toolkit::l10n::Localizations& texts,
                                          const time::UtcOffsetAt& offset = time::processUtcOffset);

toolkit::ui::IconData pairEntryNoticeIcon(PairEntryNotice notice);
// Amber for the last day, grace and the direct fallback; green for the free entry; the accent
// blue otherwise.
toolkit::ui::Color pairEntryNoticeAccent(PairEntryNotice notice);

}  // namespace korvel::app
