#pragma once

// NopayCardState: how the home screen's test-drive card shows an offer.
//
//   switch (nopayCardStateFor(offer)) { case NopayCardState::offer: ... }

#include <string_view>

#include "app/features/nopay/offer/records/nopay_offer.h"

namespace korvel::app {

enum class NopayCardState { hidden, offer, busy, returnWindow };

std::string_view toString(NopayCardState state);

// Hidden for a contract this client does not speak; the offer when eligible; busy for the
// reason busy; the return window for the reason used while the window is actionable; else
// hidden.
NopayCardState nopayCardStateFor(const NopayOffer& offer);

}  // namespace korvel::app
