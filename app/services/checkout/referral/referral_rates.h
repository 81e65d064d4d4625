#pragma once

// How the referral programme writes its reward rates: basis points as a percent text. A
// whole percent has no decimals, any other is rounded to one decimal (the whole-number test
// comes first, so 999 basis points read "10.0%", not "10%").
//
//   _percent(1500) == "15%";   _percent(1250) == "12.5%";   _percent(999) == "10.0%"
//   ratePercent(summary)  // "rate_bps";   firstPaymentRatePercent(summary), nextRatePercent(summary)

#include <cstdint>
#include <string>

#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_summary.h"

namespace korvel::app {

std::string _percent(std::int64_t basisPoints);

// The summary's repeat-payment rate, first-payment rate and the next tier's rate.
std::string ratePercent(const ReferralSummary& summary);
std::string firstPaymentRatePercent(const ReferralSummary& summary);
std::string nextRatePercent(const ReferralSummary& summary);
// A reward's and a tier's own rate.
std::string ratePercent(const ReferralReward& reward);
std::string ratePercent(const ReferralTier& tier);

}  // namespace korvel::app
