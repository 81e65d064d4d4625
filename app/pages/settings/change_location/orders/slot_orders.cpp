/*
 * Orders one location from a free subscription seat, in a personal and a shared form. Both ask the
 * user first, send the order, and on success record the start time, refresh the active services,
 * take the location off the order plan and close the page. The shared form also lets the user
 * retry when capacity is short, and leads to a new shared subscription when there is no seat to
 * use. Both work under the page's present action token and test it after waits, so that a newer
 * action stops them.
 */
#include "app/pages/settings/change_location/orders/slot_orders.h"

#include <memory>
#include <string>
#include <utility>

#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/orders/order_currency.h"
#include "app/pages/settings/change_location/orders/order_texts.h"
#include "app/pages/settings/change_location/orders/shared_locations.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/pricing_duration.h"
#include "app/services/checkout/subscription_slot_order.h"
#include "app/services/checkout/subscription_slots.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/widgets/checkout/capacity/shared_capacity_sheet.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Page = std::shared_ptr<ChangeLocationState>;

namespace {

// The most orders one shared-slot choice sends while the user keeps retrying on the
// capacity sheet.
constexpr int kSharedAttempts = 4;

// The confirmation's body: the counts, then the free seats per subscription after a blank line.
std::string freeSlotBody(const ChangeLocationState& page, const std::string& key, const SubscriptionSlots& seats) {
  std::string body =
      orderText(page, key, {{"available", std::to_string(seats.available)}, {"quantity", std::to_string(seats.quantity)}});
  // The seat lines need the page's context for their language, so an unmounted page gets the
  // counts alone.
  if (page.mounted()) {
    if (std::string lines = seats.describeFreeSlots(toolkit::ui::Localizations::of(page.context())); !lines.empty()) {
      body += "\n\n" + lines;
    }
  }
  return body;
}

// Takes the first price of one month, else the first in the list: durations 12, 1, 3 give the 1,
// while 12, 3 give the 12. The pointers must refer to live prices; the result is a copy and does
// not depend on them.
std::optional<Pricing> monthlyOrFirst(const std::vector<const Pricing*>& prices) {
  if (prices.empty()) return std::nullopt;
  for (const Pricing* price : prices) {
    if (pricingDurationMonths(*price) == 1) return *price;
  }
  return *prices.front();
}

// Answers true only after an order went through. A refusal, a missing price or selection, and a
// failed order all give false.
Task<bool> freeSlotOrder(Page page, VpnPackage package, SubscriptionSlots seats) {
  const PageToken token = page->actionToken;
  if (!sameAction(*page, token)) co_return false;
  const std::optional<Pricing> price = defaultPricingForSlotOrder(package);
  if (!price || !page->selectedCountry || !page->selectedCity) co_return false;
  Future<std::optional<bool>> asking =
      confirmDialog(*page, freeSlotBody(*page, "subscription_use_free_slot_body", seats),
                    orderText(*page, "subscription_use_free_slot_confirm"),
                    orderText(*page, "subscription_use_free_slot_title"));
  const std::optional<bool> confirmed = co_await asking;
  // The answer is optional: a dialog without an answer counts as a refusal, just like an explicit
  // no.
  if (confirmed != true || !sameAction(*page, token)) co_return false;
  // Busy is set after the question, so the page does not look occupied while the user is still
  // deciding.
  page->rebuild([&] { page->busy = true; });
  Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({.accountScope = *page->consumerAccount,
                                                                .cityId = page->selectedCity->id,
                                                                .groupId = page->selectedCountry->id,
                                                                .isCurrent = sameActionTest(*page, token),
                                                                .pricingId = price->id});
  const SlotOrderResult result = co_await ordering;
  if (!sameAction(*page, token)) co_return false;
  if (result.ordered()) {
    Future<void> recording = ServerConfigTimer::instance().saveConfigStartTime(*result.serviceId);
    co_await recording;
    if (!sameAction(*page, token)) co_return false;
    // Awaited, so the refresh request has finished before the page closes.
    Future<void> refreshing = ActiveServicesCacheService::instance().requestRefresh(
        {.accountScope = page->consumerAccount, .isCurrent = sameActionTest(*page, token)});
    co_await refreshing;
    // The ordered location leaves the order plan before the page goes.
    Task<void> marking = markPlannedTaken(*page);
    co_await marking;
    if (sameAction(*page, token) && page->mounted()) page->closePage(true);
    co_return true;
  }
  page->rebuild([&] {
    page->busy = false;
    // Having no slots left is not shown as an error here; the caller just gets false. Other
    // failures show the result's message, or a general text when it has none.
    if (!result.noSlots) page->error = result.message.value_or(orderText(*page, "unexpected_error"));
  });
  co_return false;
}

// Takes the token its caller started with instead of reading the page's present one; otherwise an
// action begun in between would pass the test as if it were this one.
Task<void> offerNewSharedSubscription(Page page, VpnPackage package, PageToken token) {
  if (!sameAction(*page, token)) co_return;
  Future<std::optional<bool>> asking =
      confirmDialog(*page, orderText(*page, "shared_no_free_slots_new_body"), orderText(*page, "shared_new_subscription"),
                    orderText(*page, "shared_no_free_slots_title"));
  const std::optional<bool> confirmed = co_await asking;
  if (confirmed != true || !sameAction(*page, token)) co_return;
  Task<void> opening = openSubscriptionPage(*page, std::move(package), {.initialSharedTab = true});
  co_await opening;
}

Task<void> sharedSlotOrder(Page page, VpnPackage package, CurrencyTest isCurrent) {
  const PageToken token = page->actionToken;
  // Two things must hold: the caller's own test, if given, and the action token noted at the
  // start.
  auto current = [&] { return (!isCurrent || isCurrent()) && sameAction(*page, token); };
  if (!current()) co_return;
  // A page opened to add a shared slot goes straight to the shared tab of the subscription page,
  // with no reading of free seats and no question.
  if (page->props().addSharedSlot) {
    Task<void> opening = openSubscriptionPage(*page, std::move(package), {.initialSharedTab = true});
    co_await opening;
    co_return;
  }
  Task<SubscriptionSlots> reading =
      getSubscriptionSlots({.accountScope = *page->consumerAccount, .isCurrent = isCurrent, .tier = "shared"});
  const SubscriptionSlots seats = co_await reading;
  if (!current()) co_return;
  // Without a free seat or a complete selection, control drops to the offer of a new subscription
  // at the end.
  if (seats.available > 0 && page->selectedCountry && page->selectedCity) {
    // The price is settled before the user is asked, and retries use the same one.
    const std::optional<Pricing> price = sharedPricingForSlotOrder(package);
    if (!price) {
      page->rebuild([&] { page->error = orderText(*page, "shared_error_location"); });
      co_return;
    }
    Future<std::optional<bool>> asking =
        confirmDialog(*page, freeSlotBody(*page, "shared_use_free_slot_body", seats),
                      orderText(*page, "subscription_use_free_slot_confirm"), orderText(*page, "shared_use_free_slot_title"));
    const std::optional<bool> confirmed = co_await asking;
    if (confirmed != true || !current()) co_return;
    // The loop goes round again only on a retry from the capacity sheet. If the user picks retry
    // after the fourth order too, the loop ends without a fifth and the new subscription is
    // offered.
    for (int attempt = 1; attempt <= kSharedAttempts; ++attempt) {
      page->rebuild([&] {
        page->busy = true;
        page->error.reset();
      });
      Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({.accountScope = *page->consumerAccount,
                                                                    .cityId = page->selectedCity->id,
                                                                    .groupId = page->selectedCountry->id,
                                                                    .isCurrent = isCurrent,
                                                                    .pricingId = price->id,
                                                                    .vpnTier = "shared",
                                                                    .protocolId = "korvel-draxo"});
      const SlotOrderResult result = co_await ordering;
      if (!current()) co_return;
      // Cleared before the result is looked at, so the page is not left busy behind the capacity
      // sheet or an error.
      page->rebuild([&] { page->busy = false; });
      if (result.ordered()) {
        Future<void> recording = ServerConfigTimer::instance().saveConfigStartTime(*result.serviceId);
        co_await recording;
        // The steps after a successful order test again one by one: if the action ends during one
        // of them, the rest are skipped, though the order itself stands.
        if (current()) {
          Task<void> marking = markPlannedTaken(*page);
          co_await marking;
        }
        if (current()) {
          Future<void> refreshing = ActiveServicesCacheService::instance().requestRefresh(
              {.accountScope = page->consumerAccount, .isCurrent = isCurrent});
          co_await refreshing;
        }
        if (current() && page->mounted()) page->closePage(true);
        co_return;
      }
      // The seat counted earlier may be gone by now; this leaves the loop for the offer of a new
      // subscription.
      if (result.noSlots) break;
      // The sheet needs capacity details to show, so a failure without them becomes a plain error
      // on the page.
      if (!result.capacity) {
        page->rebuild([&] { page->error = result.message.value_or(orderText(*page, "unexpected_error")); });
        co_return;
      }
      if (!page->mounted()) co_return;
      Future<SharedCapacityResult> choosing = showSharedCapacitySheet(page->context(), *result.capacity, false);
      const SharedCapacityResult choice = co_await choosing;
      if (!current()) co_return;
      if (choice.choice == SharedCapacityChoice::retry) continue;
      // Choosing another city clears the error so the user can pick again on this page. Any
      // outcome other than this and retry leaves the message that there are no seats.
      if (choice.choice == SharedCapacityChoice::anotherCity) {
        page->rebuild([&] { page->error.reset(); });
      } else {
        page->rebuild([&] { page->error = orderText(*page, "shared_slot_no_seats"); });
      }
      co_return;
    }
  }
  Task<void> offering = offerNewSharedSubscription(page, std::move(package), token);
  co_await offering;
}

}  // namespace

Task<bool> offerFreeSlotOrder(ChangeLocationState& page, VpnPackage package, SubscriptionSlots seats) {
  Task<bool> offering = freeSlotOrder(page.self(), std::move(package), std::move(seats));
  co_return co_await offering;
}

// Considers every price of the package; the result is empty only when it has none.
std::optional<Pricing> defaultPricingForSlotOrder(const VpnPackage& package) {
  std::vector<const Pricing*> prices;
  for (const Pricing& price : package.pricing) prices.push_back(&price);
  return monthlyOrFirst(prices);
}

Task<void> orderSharedSlot(ChangeLocationState& page, VpnPackage package, CurrencyTest isCurrent) {
  Task<void> ordering = sharedSlotOrder(page.self(), std::move(package), std::move(isCurrent));
  co_await ordering;
}

// Keeps the prices with an available shared quote before choosing, so a yearly price with such a
// quote wins over a monthly one without. Gives a price exactly when sharedOnSale is true for the
// package.
std::optional<Pricing> sharedPricingForSlotOrder(const VpnPackage& package) {
  std::vector<const Pricing*> prices;
  for (const Pricing& price : package.pricing) {
    if (price.sharedVpn && price.sharedVpn->available) prices.push_back(&price);
  }
  return monthlyOrFirst(prices);
}

}  // namespace korvel::app
