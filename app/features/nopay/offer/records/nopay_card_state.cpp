/*
 * Maps an offer to one card state through checks in a fixed order, contract first, and names the
 * states as text.
 */
#include "app/features/nopay/offer/records/nopay_card_state.h"

namespace korvel::app {

std::string_view toString(NopayCardState state) {
  switch (state) {
    case NopayCardState::hidden:
      return "NopayCardState.hidden";
    case NopayCardState::offer:
      return "NopayCardState.offer";
    case NopayCardState::busy:
      return "NopayCardState.busy";
    case NopayCardState::returnWindow:
      return "NopayCardState.returnWindow";
  }
  // Reached only by a value outside the enum, since the switch covers its four states.
  return "NopayCardState.hidden";
}

NopayCardState nopayCardStateFor(const NopayOffer& offer) {
  // Tested before eligibility, so an eligible offer under "nopay-2" still stays hidden.
  if (!offer.contractSupported()) return NopayCardState::hidden;
  if (offer.eligible) return NopayCardState::offer;
  if (offer.reason == NopayOfferReason::busy) return NopayCardState::busy;
  if (offer.reason == NopayOfferReason::used) {
    return offer.returnWindow.actionable() ? NopayCardState::returnWindow : NopayCardState::hidden;
  }
  return NopayCardState::hidden;
}

}  // namespace korvel::app
