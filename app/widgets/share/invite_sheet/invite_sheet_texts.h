#pragma once

// The texts of the invite-a-friend sheet worked out from the referral summary, apart from
// drawing them.
//
//   inviteSheetBody(texts, summary)      // "invite_after_payment_body_plain" with rate 25 ...
//   inviteSheetTierLine(texts, summary)  // none on the top tier

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/checkout/referral/invite_offer.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The rate as the sheet writes it inside a sentence: _percent without its "%".
std::string inviteRateNumber(std::int64_t bps);
// The highest rate of the programme: "rate_bps" and every tier's.
std::int64_t inviteTopRateBps(const ReferralSummary& summary);

// With a first-payment rate the "_v2" texts (first, rate), else the plain ones (rate); with
// the promotion on, the "_promo" texts with its percent.
std::string inviteSheetBody(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary);
// Only below the top rate: "invite_after_payment_tiers" (or "_tiers_v2") with the top.
std::optional<std::string> inviteSheetTierLine(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary);
// The text handed to the share sheet: the promotion's message or "referral_invite_message".
std::string inviteShareMessage(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary,
                               const std::string& resolvedLink);

}  // namespace korvel::app
