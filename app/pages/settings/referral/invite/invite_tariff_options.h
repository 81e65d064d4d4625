#pragma once

// The plans a user may invite friends to, as the invite card offers them, each with its
// cheapest monthly price, the price after the invitee discount, and whether it can be chosen
// now or is still to come.
//
//   std::vector<InviteTariffOption> tiles =
//       inviteTariffOptions(summary, prices, promoPercentShown(summary, promoOverride), freeInvite);

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/checkout/referral/invite_tariff.h"
#include "app/services/checkout/referral/invite_tariff_prices.h"
#include "app/services/checkout/referral/referral_summary.h"

namespace korvel::app {

// The invitee discount shown with the plans: the promo's percent when the summary has one
// that is available and switched on (`switchOverride` while a change is being saved, else
// its "enabled"); otherwise 0.
int promoPercentShown(const ReferralSummary& summary, std::optional<bool> switchOverride);

// Personal, shared, choice (the lower of the two prices, else whichever exists) and, when
// the free tier offers it or the summary lists it as available, free (no price, always
// available). Without prices no option has a price; a promo price only with a percent of 1
// or more. An unavailable plan other than personal is coming soon unless it is sold out.
std::vector<InviteTariffOption> inviteTariffOptions(const ReferralSummary& summary,
                                                    const std::optional<InviteTariffPrices>& prices, int percent,
                                                    bool freeInvite);

}  // namespace korvel::app
