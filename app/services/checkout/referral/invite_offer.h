#pragma once

// InviteOffer: the invite-a-friend offer prepared after a payment, as the invite sheet shows
// it: the account it is for, the user's referral summary (link, rates, tiers, the friend's
// discount), the payment path, which show this is, and the tier that was paid. With it the
// sheet's session (whether the user copied or shared the link) and how the sheet was left.
//
//   json::Json props = offer.baseProps();   // "placement", "surface", "promo", "rate_bps", ...
//   AppActionEvents::send("invite_friend_copied", props);  session->acted = true;

#include <cstdint>
#include <string>

#include "app/services/checkout/referral/invite_trigger.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "lib/json/json.h"

namespace korvel::app {

// The friend's promotion is on: the summary carries one that is enabled and available.
bool invitePromoOn(const ReferralSummary& summary);

struct InviteOffer {
  std::string accountKey;
  ReferralSummary summary;
  InviteTrigger trigger = InviteTrigger::gateway;
  // The number of earlier shows plus one.
  std::int64_t showIndex = 1;
  // "personal" or "shared".
  std::string tier = "personal";

  // The summary carries a friend's discount that is enabled and available.
  bool promo() const;
  // The properties every invite event carries: "placement" "after_payment", "surface" "app",
  // "promo", "rate_bps", "first_rate_bps", "vpn_tier".
  json::Json baseProps() const;
  // The key of one presentation per run: the account key, "|", the tier.
  std::string runKey() const { return accountKey + "|" + tier; }
};

// One showing of the sheet: set when the user copied the link or shared it (a share that
// answered "success" or "unavailable").
struct InviteSheetSession {
  bool acted = false;
};

// How the sheet was left; a tap beside the sheet leaves it without one.
enum class InviteSheetExit {
  // The user asked for the referral page.
  details,
  notNow,
  closeButton,
};

}  // namespace korvel::app
