/*
 * Decides the offers from limits, upsell and a caller-supplied time, keeping no state. The usage
 * offer asks for the first-hour deadline first, so the two are not due at the same moment. Where
 * both sources carry a value, the upsell's is looked at before the limits'.
 */
#include "app/features/free_tier/free_offer_rules.h"

#include <string>

#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

namespace {

// Empty and unreadable texts both give none, so callers need not tell them apart.
std::optional<time::WallTime> parseMoment(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<time::MicroTime> moment = time::parseIso8601(text);
  if (!moment) return std::nullopt;
  return time::toWallTime(*moment);
}

}  // namespace

bool freePeriodExpired(const std::optional<FreeVpnCapabilities>& capabilities) {
  return capabilities && !capabilities->ready() && capabilities->blockedReason == "free_period_expired";
}

std::optional<time::WallTime> freeFirstHourOfferDeadline(const std::optional<FreeVpnLimits>& limits,
                                                         const std::optional<FreeUpsell>& upsell, time::WallTime now) {
  if (limits && limits->freeUnlockedByPaid) return std::nullopt;
  if (upsell && upsell->suppressUpsell) return std::nullopt;
  std::string until = upsell ? upsell->firstHourOfferUntil : std::string();
  if (until.empty() && limits && limits->firstHourOfferUntil) until = *limits->firstHourOfferUntil;
  // Once an offer end was sent, it alone decides: an expired or unreadable one gives none and does
  // not fall back to the free start plus 24 hours.
  if (!until.empty()) {
    const std::optional<time::WallTime> end = parseMoment(until);
    if (end && *end > now) return end;
    return std::nullopt;
  }
  if (limits && limits->freeStartedAt) {
    const std::optional<time::WallTime> start = parseMoment(*limits->freeStartedAt);
    if (start) {
      const time::WallTime end = *start + std::chrono::hours(24);
      if (end > now) return end;
    }
  }
  return std::nullopt;
}

bool shouldShowFreeUsageUpsell(const std::optional<FreeVpnLimits>& limits, const std::optional<FreeUpsell>& upsell,
                               time::WallTime now, std::int64_t sessionAndCumulativeBytes) {
  if (limits && limits->freeUnlockedByPaid) return false;
  if (upsell && upsell->suppressUpsell) return false;
  if (freeFirstHourOfferDeadline(limits, upsell, now)) return false;
  std::int64_t activeDays = 0;
  if (upsell && upsell->activeDays >= 1) {
    activeDays = upsell->activeDays;
  } else if (limits && limits->freeActiveDays) {
    activeDays = *limits->freeActiveDays;
  } else if (limits && limits->freeDaysLeft) {
    // Counts today as active: with a period of 30 days, 30 left gives day 1 and 28 left gives day
    // 3, which makes the offer due.
    activeDays = limits->periodDays - *limits->freeDaysLeft + 1;
  }
  return activeDays >= 3 || sessionAndCumulativeBytes >= kFreeUsageOfferBytes;
}

}  // namespace korvel::app
