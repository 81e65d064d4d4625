#pragma once

// Moving a buyer from the store route to the web route, and the texts of that move: the store
// refusal answered with a web method, the store note's SBP fallback button with its label, and
// the approximate local price shown under a USD price. On this platform the page is on the web
// route already; these keep the web cart sound when a store answer arrives anyway.

#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// The store-unavailable sheet's answer: web route, the notice "checkout_store_unavailable", the
// chosen method when the page offers it (never "googlepay"), else SBP for a Russian buyer.
void payInAppAfterRefusal(SubscriptionPageState& page, const std::optional<std::string>& method, int noticeRevision);
// The store note's SBP button: web route, refusal "store_offer_unavailable", the store cart's
// mode, SBP when offered.
void fallbackStoreToRubSbp(SubscriptionPageState& page, int noticeRevision, bool subscription, bool trial);
// The store answered that its catalogue query failed, or gave no catalogue in time: the page
// moves to the web route (nothing changes when it is on it already).
void fallBackFromBrokenStore(SubscriptionPageState& page);
void fallBackFromUnresponsiveStore(SubscriptionPageState& page);
// "checkout_store_unavailable" with `store` named.
std::string storeUnavailableNotice();
bool isRussianCustomerForStoreHint(const SubscriptionPageState& page);
std::string sbpFallbackButtonLabel(const SubscriptionPageState& page);
// "≈ " and the price × count in the account's local currency or in roubles, for a USD plan.
std::optional<std::string> rubNote(const SubscriptionPageState& page, const Pricing& plan, int count = 1);

}  // namespace korvel::app
