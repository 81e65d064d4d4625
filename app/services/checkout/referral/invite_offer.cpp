/*
 * Derives the invite events' shared properties from the referral summary, with promo() and
 * baseProps() both relying on invitePromoOn so that they cannot disagree.
 */
#include "app/services/checkout/referral/invite_offer.h"

namespace korvel::app {

bool invitePromoOn(const ReferralSummary& summary) {
  // The presence test comes first, so a summary without a promotion gives false before anything is
  // dereferenced.
  return summary.inviteePromo && summary.inviteePromo->enabled && summary.inviteePromo->available;
}

bool InviteOffer::promo() const { return invitePromoOn(summary); }

json::Json InviteOffer::baseProps() const {
  return json::Json{{"placement", "after_payment"}, {"surface", "app"},
                    {"promo", promo()},             {"rate_bps", summary.rateBps},
                    {"first_rate_bps", summary.firstPaymentRateBps}, {"vpn_tier", tier}};
}

}  // namespace korvel::app
