#pragma once

// The web order handoff: the order continued on the website ("/account-page/order" with the
// page's promo, term, tier and location) when the in-app payment did not finish, and the
// entry page ("/account-page/entry/<exit service id>") for an entry the app cannot pay.
//
//   co_await openWebOrderHandoff(page, "checkout_handoff");
//   std::string url = currentOrderHandoffUrl(page);

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/subscription_page.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

// How long the handoff waits for the website origin before it uses the last known one.
inline constexpr std::chrono::seconds kHandoffOriginWait{2};

// Sends "open_web_order_handoff", waits for the website origin (at most 2 s), opens the handoff
// URL in the browser and, when that fails, tries the page's launch modes.
toolkit::async::Task<void> openWebOrderHandoff(std::shared_ptr<SubscriptionPageState> page, std::string placement);

std::string currentOrderHandoffUrl(const SubscriptionPageState& page);
// The order page for the page's tier, location and the promo code of that term.
std::string orderHandoffUrlFor(const SubscriptionPageState& page, int termMonths);
// The first of `locations` when `countryCode` is blank, else `cityId` and `countryCode`.
SubscriptionLocation handoffLocation(const SubscriptionPageState& page);
int handoffTermMonths(const SubscriptionPageState& page);

// The entry page of an exit on the website (the app cannot pay that entry here).
std::string entryPageUrl(std::optional<int> exitServiceId, std::string_view languageCode);
toolkit::async::Task<void> openEntryInAccount(std::shared_ptr<SubscriptionPageState> page,
                                              std::optional<int> exitServiceId);
// Whether the cached entry options of the exit allow an entry subscription in the app
// (order contract above 1); false without an id or without cached options.
bool entrySubscriptionPayable(std::optional<int> exitServiceId);

}  // namespace korvel::app
