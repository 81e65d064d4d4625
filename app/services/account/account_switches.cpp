// The account info's switches for the invite-offer banner and the business invitation strip.

#include "app/services/account/business_invitation_strip.h"
#include "app/services/account/invite_offer_banner.h"

namespace korvel::app {

toolkit::async::ValueNotifier<bool>& InviteOfferBanner::serverEnabled() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(true);
  return *value;
}

toolkit::async::ValueNotifier<bool>& BusinessInvitationStrip::serverEnabled() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(true);
  return *value;
}

}  // namespace korvel::app
