/*
 * Loads the free subscription slots of each tier and spends one on the page's location.
 * startSlotLoads starts the reads without waiting, and each writes its result only while its own
 * request is still the tier's latest. freeSlotOfferSlots decides from those results whether the
 * offer appears at all. useFreeSlotNow asks for confirmation, places the order, and either closes
 * the page or shows why it failed. Each wait is followed by a check that the same account is still
 * signed in.
 */
#include "app/pages/subscription/slots/page_slots.h"

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/subscription_slot_order.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// A test drive run by someone not signed in has no account whose held could be read.
bool signedOutTestDrive(const SubscriptionPageState& page) {
  return page.props().nopayCheckout != nullptr && !MyAPI::hasAccessToken();
}

bool scopeCurrent(const SubscriptionPageState& page) {
  return page._consumerAccount && page._consumerAccount->isCurrentNativeSession();
}

// Reads the tier's held into the field `held` while `token` stays the field `current`.
Task<void> loadTierSlots(std::shared_ptr<SubscriptionPageState> page, std::string tier) {
  // One body serves both tiers, choosing the matching fields by `shared`. Leaving early keeps the
  // previous slots as they were.
  if (signedOutTestDrive(*page) || !page->_consumerAccount) co_return;
  const bool shared = tier == "shared";
  // Each load replaces its tier's token, so of two overlapping loads only the later one may write.
  // The tiers have separate tokens and do not cancel each other.
  RequestToken token = newRequestToken();
  (shared ? page->_sharedSlotsToken : page->_slotsRequestToken) = token;
  Task<SubscriptionSlots> reading = getSubscriptionSlots(
      {.accountScope = *page->_consumerAccount, .isCurrent = page->consumerTest(), .tier = tier});
  // Only the personal read is published as a future.
  if (!shared) page->_slotsFuture = reading.future();
  SubscriptionSlots held = co_await reading;
  // The token is compared after the wait, so a slow old answer cannot overwrite a newer one.
  if (!scopeCurrent(*page) || (shared ? page->_sharedSlotsToken : page->_slotsRequestToken) != token) co_return;
  page->rebuild([&] { (shared ? page->_sharedSlots : page->_slots) = std::move(held); });
}

// Off the store route, slots that come from the store are left out of the count.
SubscriptionSlots offeredOnRoute(const SubscriptionPageState& page, const SubscriptionSlots& held) {
  return storeRouteSelected(page) ? held : held.withoutStore();
}


std::string describeSlots(const SubscriptionPageState& page, const SubscriptionSlots& held) {
  // The localizations are looked up through the context, which needs a mounted page. The empty
  // text makes the caller leave the paragraph out.
  if (!page.mounted()) return "";
  return held.describeFreeSlots(ui::Localizations::of(page.context()));
}

}  // namespace

void startSlotLoads(SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  // Personal slots are read only for a page that has a country or city; shared slots are read
  // regardless.
  if (props.countryCode || props.cityId) {
    Task<void> personal = loadSlots(page.self());
    (void)personal;
  }
  Task<void> shared = loadSharedSlots(page.self());
  (void)shared;
}

Task<void> loadSlots(std::shared_ptr<SubscriptionPageState> page) { return loadTierSlots(std::move(page), "personal"); }

Task<void> loadSharedSlots(std::shared_ptr<SubscriptionPageState> page) {
  return loadTierSlots(std::move(page), "shared");
}

SubscriptionSlots offeredSlots(const SubscriptionPageState& page) { return offeredOnRoute(page, page._slots); }

SubscriptionSlots offeredSharedSlots(const SubscriptionPageState& page) {
  return offeredOnRoute(page, page._sharedSlots);
}

// None hides the offer. Entry orders do not get it, and the shared tier must also pass
// sharedFreeSlotShown, which wants a single place and an available shared plan.
std::optional<SubscriptionSlots> freeSlotOfferSlots(const SubscriptionPageState& page) {
  if (entryOrder(page)) return std::nullopt;
  if (page._sharedTier && !sharedFreeSlotShown(page)) return std::nullopt;
  SubscriptionSlots held = page._sharedTier ? offeredSharedSlots(page) : offeredSlots(page);
  if (held.available <= 0) return std::nullopt;
  // An upgrade that renews adds its seats to the subscription itself; a free slot would not.
  const bool renewing = page._webRoute.value_or(false) ? page._webRecurring : page._storeSubscription;
  if (!page._sharedTier && page._upgradeFromQuantity && renewing) return std::nullopt;
  return held;
}

// Orders the location with a free slot. A call is ignored while an order is running;
// _freeSlotUsing is set only after the confirmation, so a cancelled dialog leaves nothing to undo.
Task<void> useFreeSlotNow(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent() || page->_freeSlotUsing) co_return;
  RequestToken token = newRequestToken();
  page->_freeSlotUseToken = token;
  std::weak_ptr<SubscriptionPageState> weak = page;
  // Holds the page weakly, so the order request that is given this check does not keep the page
  // alive through it. It turns false when the page is gone, the session changed or a newer use
  // took the token.
  auto current = [weak, token] {
    std::shared_ptr<SubscriptionPageState> p = weak.lock();
    return p && p->_consumerAccount && p->_consumerAccount->isCurrentNativeSession() && p->_freeSlotUseToken == token;
  };

  // Taken before the waits, so that a failure message carries the revision the attempt began with.
  const int revision = MyAPI::accountRevision().value();
  const bool shared = page->_sharedTier;
  const SubscriptionSlots held = shared ? offeredSharedSlots(*page) : offeredSlots(*page);
  // Without a plan there is no pricing id to order with, so nothing is asked.
  const std::optional<Pricing> plan = shared ? sharedSlotOrderPricing(*page) : slotOrderPricing(*page);
  if (!plan || !page->mounted()) co_return;

  std::string body = pageText(*page, shared ? "shared_use_free_slot_body" : "subscription_use_free_slot_body",
                              {{"available", std::to_string(held.available)},
                               {"quantity", std::to_string(held.quantity)}});
  const std::string sources = describeSlots(*page, held);
  if (!sources.empty()) body += "\n\n" + sources;
  Future<std::optional<bool>> asking = showAppConfirmDialog(
      page->context(),
      {.title = pageText(*page, shared ? "shared_use_free_slot_title" : "subscription_use_free_slot_title"),
       .message = std::move(body),
       .confirmText = pageText(*page, "subscription_use_free_slot_confirm"),
       .confirmKey = ui::ValueKey<std::string>::make(kFreeSlotConfirmKey)});
  const std::optional<bool> confirmed = co_await asking;
  // A dismissed dialog gives no value and counts as a refusal, just like an explicit no.
  if (confirmed != true || !current()) co_return;

  page->rebuild([&] { page->_freeSlotUsing = true; });
  const SubscriptionPageProps& props = page->props();
  Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({
      .accountScope = *page->_consumerAccount,
      .cityId = props.cityId.value_or(""),
      .groupId = props.countryCode.value_or(""),
      .isCurrent = current,
      .pricingId = plan->id,
      .vpnTier = shared ? "shared" : "personal",
      .protocolId = shared ? std::optional<std::string>("korvel-draxo") : std::nullopt});
  SlotOrderResult result = co_await ordering;
  if (!current()) co_return;

  if (result.ordered()) {
    // Saved before the refresh and before the page closes, while the new service id is at hand.
    Future<void> saving = ServerConfigTimer::instance().saveConfigStartTime(*result.serviceId);
    co_await saving;
    if (!current()) co_return;
    Future<void> refreshing =
        ActiveServicesCacheService::instance().requestRefresh({.accountScope = page->_consumerAccount});
    // The order has already succeeded here, so an exception from the refresh must not reach the
    // buyer as a failed order.
    try {
      co_await refreshing;
    } catch (...) {
      // A failed refresh leaves the home page to its next own refresh; the location is taken.
    }
    // The true result is handed to whoever opened the page. The check is repeated because the
    // refresh was another wait.
    if (current() && page->mounted()) MyNavigator::pop(page->context(), true);
    co_return;
  }

  std::string message;
  // The known reasons come first and have their own texts. A message from the server is used only
  // if it is not empty; anything else gets the general error.
  if (result.noSlots) {
    message = pageText(*page, shared ? "shared_no_free_slots" : "subscription_no_free_slots");
  } else if (result.capacity) {
    message = pageText(*page, "shared_slot_no_seats");
  } else if (!result.succeeded() && result.message && !result.message->empty()) {
    message = *result.message;
  } else {
    message = pageText(*page, "unexpected_error");
  }
  page->rebuild([&] {
    page->_freeSlotUsing = false;
    // The message goes to both the store and the web line, so it is there whichever route is
    // shown. Clearing the flag in the same rebuild allows another try.
    page->_storeError = message;
    setWebMessage(*page, message, revision);
  });
  // The count on screen was out of date, so only the affected tier is read again.
  if (result.noSlots) {
    Task<void> reloading = shared ? loadSharedSlots(page) : loadSlots(page);
    (void)reloading;
  }
}

}  // namespace korvel::app
