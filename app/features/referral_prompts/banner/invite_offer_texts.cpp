/*
 * Turns a pending invite into the banner's label, description key and chip, without state and
 * without translating the keys. Both plan functions treat a plan name they do not list as
 * personal.
 */
#include "app/features/referral_prompts/banner/invite_offer_texts.h"

namespace korvel::app {

std::string invitePlanLabel(std::string_view plan) {
  if (plan == "shared") return "SHARED";
  if (plan == "choice") return "PERSONAL / SHARED";
  if (plan == "free") return "FREE";
  return "PERSONAL";
}

std::string inviteOfferDescriptionKey(std::string_view plan) {
  if (plan == "shared" || plan == "choice" || plan == "free") return "invite_offer_" + std::string(plan);
  return "invite_offer_personal";
}

std::optional<InviteOfferChip> inviteOfferChip(const PendingInvite& invite) {
  // The code decides first: a percent without a code gives no chip.
  if (!invite.promoCode) return std::nullopt;
  if (invite.percent) return InviteOfferChip{"invite_offer_discount", "percent", std::to_string(*invite.percent)};
  return InviteOfferChip{"invite_offer_code", "code", *invite.promoCode};
}

}  // namespace korvel::app
