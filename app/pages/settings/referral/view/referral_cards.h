#pragma once

// The cards of the referral page, each drawn from the one summary the build read and the
// page state: the tier card (tier, rates, progress to the next tier, counts), the invite
// card (plan, invitee discount, link, share, QR, code), the money card (balance, hold,
// reserved payments, spend and payout, weekly payout) and the history tabs (people, rewards,
// payouts).

#include "app/pages/settings/referral/state/referral_page_state.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::detail {

toolkit::ui::WidgetPtr tierCard(const toolkit::l10n::Localizations& t, const ReferralSummary& summary);
toolkit::ui::WidgetPtr inviteCard(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                                  const ReferralSummary& summary);
toolkit::ui::WidgetPtr moneyCard(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                                 const ReferralSummary& summary);
toolkit::ui::WidgetPtr tabsCard(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                                const ReferralSummary& summary);

}  // namespace korvel::app::detail
