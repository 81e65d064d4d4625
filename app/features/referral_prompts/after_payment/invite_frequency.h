#pragma once

// InviteFrequency: how often one account was offered to invite a friend after a payment, so
// that the offer does not nag. One record per account in the preferences, as JSON text
// {"shows", "last_shown", "ignored", "tiers"}.
//
//   InviteFrequency record = InviteFrequency::decode(prefs->getString(key));
//   if (record.due(now, "personal")) ... record = record.shown(now, "personal");
//   record = record.closed(/*acted=*/false);   // three ignored shows in a row: never again

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct InviteFrequency {
  // Three shows in a row without a copy or share end the offer for the account.
  static constexpr std::int64_t kIgnoredLimit = 3;
  // The pause after a show of any tier before the offer is due again.
  static constexpr std::chrono::seconds kPause{2'592'000};
  // A stored record longer than this is not read.
  static constexpr std::size_t kMaxStoredBytes = 4096;

  std::int64_t shows = 0;
  // Milliseconds since the Unix epoch; none before the first show.
  std::optional<std::int64_t> lastShown;
  // Shows in a row that ended without the user copying or sharing the link.
  std::int64_t ignored = 0;
  // The tiers ("personal", "shared") the offer was ever shown for.
  std::set<std::string> tiers;

  // Due for the tier at `now`: not after three ignored shows; else when never shown, when
  // never shown for this tier, or when the last show of any tier is 30 days old.
  bool due(time::WallTime now, const std::string& tier) const;
  // One show more at `now` (floored to the millisecond) for the tier.
  InviteFrequency shown(time::WallTime now, const std::string& tier) const;
  // The sheet closed: `acted` (the link was copied or shared) resets the ignored count, else
  // it grows by one.
  InviteFrequency closed(bool acted) const;

  // Keys in the order "shows", "last_shown" (only when set), "ignored", "tiers" (sorted).
  std::string encode() const;
  // The empty record for no text, a text that is no JSON object or is too long. Counts of 1
  // or more stay, anything else is 0; a "last_shown" of 0 is none. "tiers" keeps its text
  // members; without a list, a record with shows holds "personal" (written before tiers
  // were kept).
  static InviteFrequency decode(const std::optional<std::string>& text);

  bool operator==(const InviteFrequency&) const = default;
};

}  // namespace korvel::app
