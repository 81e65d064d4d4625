#pragma once

// The lines that tell which of the account's subscriptions still have free seats, one per
// source with at least one: "slot_source_free" with the source's name ("slot_source_apple",
// "slot_source_google", else "slot_source_gateway" with its recurring id) and its free seats,
// joined by "\n"; the empty text when no source has a free seat.
//
//   std::string lines = describeFreeSlots(slots, texts);

#include <string>

#include "app/services/checkout/subscription_slots.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::string describeFreeSlots(const SubscriptionSlots& slots, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
