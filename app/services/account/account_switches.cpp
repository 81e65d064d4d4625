// The account info's switches for the invite-offer banner, the business invitation strip
// and the outside-client connect offer.

#include "app/services/account/business_invitation_strip.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/account/rire_connect_policy.h"
#include "app/services/api/my_api.h"

namespace korvel::app {

toolkit::async::ValueNotifier<bool>& InviteOfferBanner::serverEnabled() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(true);
  return *value;
}

toolkit::async::ValueNotifier<bool>& BusinessInvitationStrip::serverEnabled() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(true);
  return *value;
}

RireConnectPolicy& RireConnectPolicy::instance() {
  static auto* policy = new RireConnectPolicy();
  return *policy;
}

void RireConnectPolicy::applyServerPolicy(bool gatewayCheckoutAllowed, bool connectEnabled, bool multiRouteX2Enabled,
                                          int accountRevision) {
  if (accountRevision != MyAPI::accountRevision().value()) return;
  bool changed = _serverEnabled.setValue(connectEnabled);
  changed = _multiRouteX2Enabled.setValue(multiRouteX2Enabled) || changed;
  if (_gatewayAllowed != gatewayCheckoutAllowed || _gatewayRevision != accountRevision) changed = true;
  _gatewayAllowed = gatewayCheckoutAllowed;
  _gatewayRevision = accountRevision;
  if (changed) _policyRevision.setValue(_policyRevision.value() + 1);
}

void RireConnectPolicy::reset() {
  _serverEnabled.setValue(true);
  _multiRouteX2Enabled.setValue(true);
  _policyRevision.setValue(0);
  _gatewayAllowed.reset();
  _gatewayRevision.reset();
}

}  // namespace korvel::app
