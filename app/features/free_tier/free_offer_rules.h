#pragma once

// The free tier's rules for its offers: whether the free period ended, when the first-hour
// offer runs out and whether the usage offer is due.
//
//   if (freePeriodExpired(caps)) showContinueButtons();
//   std::optional<time::WallTime> until = freeFirstHourOfferDeadline(limits, upsell, clock.wallNow());
//   bool usage = shouldShowFreeUsageUpsell(limits, upsell, clock.wallNow(), sessionBytes);

#include <cstdint>
#include <optional>

#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "lib/time/clock.h"

namespace korvel::app {

// 2 GiB: moving this much on the free tier makes the usage offer due.
inline constexpr std::int64_t kFreeUsageOfferBytes = 2147483648LL;

// Capabilities present, not ready, and blocked for "free_period_expired".
bool freePeriodExpired(const std::optional<FreeVpnCapabilities>& capabilities);

// The end of the first-hour offer, or none: none when the free tier was unlocked by a paid
// purchase or the upsell is suppressed; else the upsell's offer end, else the limits', when it
// parses and lies after `now`; without such a text, the free start plus 24 hours when that
// lies after `now`.
std::optional<time::WallTime> freeFirstHourOfferDeadline(const std::optional<FreeVpnLimits>& limits,
                                                         const std::optional<FreeUpsell>& upsell, time::WallTime now);

// False when unlocked by a paid purchase, suppressed or while a first-hour offer runs; else
// true after three active days or once `sessionAndCumulativeBytes` reached 2 GiB.
bool shouldShowFreeUsageUpsell(const std::optional<FreeVpnLimits>& limits, const std::optional<FreeUpsell>& upsell,
                               time::WallTime now, std::int64_t sessionAndCumulativeBytes = 0);

}  // namespace korvel::app
