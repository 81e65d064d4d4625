#pragma once

// The places of a one-time order of several locations: the page's own locations first, then
// one extra place per further location, which the user fills through the slot picker. An
// order is never sent while a place is missing; the missing-slot notice says how many are
// and follows the picks until none is.
//
//   std::vector<SubscriptionLocation> sent = oneTimeLocations(page, oneTimeCount(page));
//   if (co_await stopForMissingSlots(page.self(), n, true)) co_return;   // picker opened

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The order location of the page's country code and city id; none without a country code.
std::optional<SubscriptionLocation> slotFallback(const SubscriptionPageState& page);
// One entry per place of an n-place order (none where a place is missing); empty for n of 1
// or less, or without locations and fallback.
std::vector<std::optional<SubscriptionLocation>> oneTimePlaces(const SubscriptionPageState& page, int n);
// The places to send: all of them when none is missing, else empty.
std::vector<SubscriptionLocation> oneTimeLocations(const SubscriptionPageState& page, int n);
int oneTimeSlotsMissing(const SubscriptionPageState& page, int n);
// One leg per place for the place list (none where a place is missing): base places from the
// page's route when it has exactly as many legs, else the location label or package name;
// extra places from the pick's city and country names in `language`.
std::vector<std::optional<OneTimeSlotRow>> oneTimePlaceLegs(const SubscriptionPageState& page, int n,
                                                             const std::string& language);

// "one_time_slots_missing" with the count of missing places, translated; none when nothing
// is missing. Also kept in _slotNoticeText.
std::optional<std::string> slotNotice(SubscriptionPageState& page, int n);
// While a missing-slot notice is shown (as the web message or the store error), replaces it
// by the current notice, or clears it once nothing is missing.
void refreshSlotNotice(SubscriptionPageState& page);

// Sets the one-time count (web form or store form): drops picks beyond the new count,
// refreshes the notice, keeps the web method offered, and records "quantity_selected" when
// the count changed.
void setOneTimeQuantity(SubscriptionPageState& page, int count, bool web);

// The countries offered for a slot pick: the catalogue as it is on the personal tariff; on
// the shared tariff only countries with a package whose plan has an available shared quote,
// each cut to those packages.
std::vector<VpnCountry> slotChoices(const SubscriptionPageState& page, const std::vector<VpnCountry>& catalog);

// Opens the slot picker for the place `index` (0-based over all places) and stores the pick.
// Loads the catalogue once when the page was given none; a failed load shows
// "one_time_slots_catalog_failed".
toolkit::async::Task<void> pickSlotLocation(std::shared_ptr<SubscriptionPageState> page, int index);
// The pick of place `index` is dropped (the place is missing again).
void removeSlotLocation(SubscriptionPageState& page, int index);

// False when no place of n is missing; else shows the notice (web flag: as the web message,
// ending _webBusy; else as the store error), opens the picker on the first missing place and
// answers true. The picker runs on after the answer.
bool stopForMissingSlots(SubscriptionPageState& page, int n, bool web);

}  // namespace korvel::app
