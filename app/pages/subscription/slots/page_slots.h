#pragma once

// The account's free subscription slots on the subscription page: the loads that A starts
// from initState, the slots offered on the current route, and taking a free slot for the
// location being bought instead of paying.
//
//   startSlotLoads(page);                           // initState: personal (with a location)
//                                                   // and shared slots
//   co_await useFreeSlotNow(page.self());           // the free-slot card's button

#include <memory>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The confirm button of the free-slot dialog.
inline constexpr const char* kFreeSlotConfirmKey = "free-slot-confirm";

// initState's slot loads: the personal slots when the page has a country code or a city id
// (the future kept in _slotsFuture), the shared slots always.
void startSlotLoads(SubscriptionPageState& page);
// Each with a new request token; the answer is kept only while the page's scope is current
// and the token unchanged. Nothing for a signed-out test-drive checkout.
toolkit::async::Task<void> loadSlots(std::shared_ptr<SubscriptionPageState> page);
toolkit::async::Task<void> loadSharedSlots(std::shared_ptr<SubscriptionPageState> page);

// The personal slots offered: as loaded on the store route, else without store-managed ones.
SubscriptionSlots offeredSlots(const SubscriptionPageState& page);
// The same rule over the shared slots.
SubscriptionSlots offeredSharedSlots(const SubscriptionPageState& page);
// The slots of the free-slot card for the current tariff: none (no free place) when the card
// is not shown (entry orders, the shared offer not applying, an auto-renewing upgrade).
std::optional<SubscriptionSlots> freeSlotOfferSlots(const SubscriptionPageState& page);

// Asks for confirmation, orders the location into a free slot and closes the page with true
// once the new service exists; failures are shown as the web message and the store error.
toolkit::async::Task<void> useFreeSlotNow(std::shared_ptr<SubscriptionPageState> page);

}  // namespace korvel::app
