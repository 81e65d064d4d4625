/*
 * Writes rates held in basis points as percent text; the named functions only choose which rate of
 * a model goes to _percent.
 */
#include "app/services/checkout/referral/referral_rates.h"

#include <cmath>
#include <cstdio>

namespace korvel::app {

std::string _percent(std::int64_t basisPoints) {
  if (basisPoints % 100 == 0) return std::to_string(basisPoints / 100) + "%";
  // Rounding to tenths first sends halves away from zero: 1225 gives 122.5, then 123, and reads
  // "12.3%". Printing 12.25 directly could give "12.2%".
  const double tenths = std::round(static_cast<double>(basisPoints) / 10.0);
  char text[48];
  std::snprintf(text, sizeof text, "%.1f%%", tenths / 10.0);
  return text;
}

std::string ratePercent(const ReferralSummary& summary) { return _percent(summary.rateBps); }
std::string firstPaymentRatePercent(const ReferralSummary& summary) { return _percent(summary.firstPaymentRateBps); }
// nextTierRate is in basis points too, though its name lacks the suffix the other rates have.
std::string nextRatePercent(const ReferralSummary& summary) { return _percent(summary.nextTierRate); }
std::string ratePercent(const ReferralReward& reward) { return _percent(reward.rateBps); }
std::string ratePercent(const ReferralTier& tier) { return _percent(tier.rateBps); }

}  // namespace korvel::app
