#pragma once

// What the invite offer banner says for a pending invite: the plan's fixed label, the key of
// its description, and the chip with the invite's discount or code.
//
//   invitePlanLabel("choice") == "PERSONAL / SHARED";   inviteOfferDescriptionKey("free") == "invite_offer_free"
//   inviteOfferChip({.plan = "free", .promoCode = "ABC12", .percent = 12})
//       == InviteOfferChip{"invite_offer_discount", "percent", "12"}

#include <optional>
#include <string>
#include <string_view>

#include "app/services/links/referral_links.h"

namespace korvel::app {

// "SHARED", "PERSONAL / SHARED", "FREE", and "PERSONAL" for every other plan.
std::string invitePlanLabel(std::string_view plan);
// "invite_offer_shared", "invite_offer_choice", "invite_offer_free", else "invite_offer_personal".
std::string inviteOfferDescriptionKey(std::string_view plan);

// A translation key with its one named argument.
struct InviteOfferChip {
  std::string key;
  std::string argument;
  std::string value;
  bool operator==(const InviteOfferChip&) const = default;
};

// None without a code; the discount with a percent; else the code.
std::optional<InviteOfferChip> inviteOfferChip(const PendingInvite& invite);

}  // namespace korvel::app
