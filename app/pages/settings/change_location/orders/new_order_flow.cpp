#include "app/pages/settings/change_location/orders/new_order_flow.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "app/features/best_location/plan/best_location_plan.h"
#include "app/pages/settings/change_location/orders/order_currency.h"
#include "app/pages/settings/change_location/orders/order_texts.h"
#include "app/pages/settings/change_location/orders/pending_restore.h"
#include "app/pages/settings/change_location/orders/route_order.h"
#include "app/pages/settings/change_location/orders/slot_orders.h"
#include "app/services/split_intent/split_intent.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Page = std::shared_ptr<ChangeLocationState>;

namespace {

// How long the flow waits for the prefetched seats (or the home-direct intent before a
// trial checkout) before it goes on without them.
constexpr std::chrono::milliseconds kShortWait{350};

// The split intent's answer within the short wait; false when it ran out or failed.
Task<bool> withinShortWait(Future<bool> intent) {
  try {
    Future<bool> bounded = async::timeout(intent, kShortWait);
    co_return co_await bounded;
  } catch (const async::TimeoutException&) {
    co_return false;
  }
}

Task<SubscriptionSlots> slotsWithinShortWait(Future<SubscriptionSlots> seats) {
  try {
    Future<SubscriptionSlots> bounded = async::timeout(seats, kShortWait);
    co_return co_await bounded;
  } catch (const async::TimeoutException&) {
    co_return SubscriptionSlots{};
  }
}

Future<SubscriptionSlots> personalSlots(ChangeLocationState& page, const PageToken& token) {
  Task<SubscriptionSlots> reading = getSubscriptionSlots(
      {.accountScope = *page.consumerAccount, .isCurrent = sameActionTest(page, token), .tier = "personal"});
  return reading.future();
}

// Steps 2 to 11 of the flow; the caller has checked busy and clears it however this ends.
Task<void> newOrder(Page page, int quantity) {
  const PageToken token = page->newActionToken();
  if (!sameAction(*page, token)) co_return;
  if (page->buildingPlan()) {
    Task<void> route = orderRoute(*page);
    co_await route;
    co_return;
  }
  std::optional<VpnPackage> package = page->selectedCity ? page->selectedCity->defaultPackage() : std::nullopt;
  if (!package) {
    page->rebuild([&] { page->error = orderText(*page, "please_select_location_and_package"); });
    co_return;
  }
  page->rebuild([&] {
    page->busy = true;
    page->error.reset();
  });
  page->recordLocationSelected();

  std::optional<Future<bool>> pairIntent;
  if (page->pendingPairDirect && page->pendingPairDirect->entryPackageId == package->id) {
    Task<bool> sending = setSplitIntent(*page->consumerAccount, page->pendingPairDirect->homeDirect,
                                        sameActionTest(*page, token), {.entryPackageId = package->id});
    pairIntent = sending.future();
    pairIntent->ignore();
  }

  const ChangeLocationPageProps& props = page->props();
  if (props.trialOffer) {
    if (pairIntent) {
      Task<bool> waiting = withinShortWait(*pairIntent);
      co_await waiting;
    }
    if (!sameAction(*page, token)) co_return;
    page->rebuild([&] { page->busy = false; });
    Task<void> opening = openSubscriptionPage(*page, *package, {.quantity = quantity});
    co_await opening;
    co_return;
  }

  if (page->sharedSlotMode()) {
    if (pairIntent) co_await *pairIntent;
    if (!sameAction(*page, token)) co_return;
    Task<void> ordering = orderSharedSlot(*page, *package, sameActionTest(*page, token));
    co_await ordering;
    co_return;
  }

  SubscriptionSlots seats;
  const bool slotOnly = props.slotOnly;
  if (slotOnly) {
    if (pairIntent) {
      co_await *pairIntent;
      if (!sameAction(*page, token)) co_return;
    }
    Future<SubscriptionSlots> reading = personalSlots(*page, token);
    seats = co_await reading;
  } else {
    Future<SubscriptionSlots> reading = page->slotsPrefetch ? *page->slotsPrefetch : personalSlots(*page, token);
    page->slotsPrefetch.reset();
    Task<SubscriptionSlots> waiting = slotsWithinShortWait(reading);
    seats = co_await waiting;
  }
  if (!sameAction(*page, token)) co_return;

  if (seats.available > 0) {
    Task<bool> offering = offerFreeSlotOrder(*page, *package, seats);
    const bool ordered = co_await offering;
    if (!sameAction(*page, token)) co_return;
    // A slot order has already taken the location out of the order plan.
    if (ordered || slotOnly) co_return;
    page->rebuild([&] { page->busy = false; });
    Task<void> opening = openSubscriptionPage(*page, *package, {.quantity = quantity});
    co_await opening;
    co_return;
  }
  if (slotOnly) {
    page->rebuild([&] { page->error = orderText(*page, "subscription_no_free_slots"); });
    co_return;
  }
  page->rebuild([&] { page->busy = false; });
  std::optional<int> upgrade;
  if (seats.quantity > 0 && seats.quantity < kMaxSubscriptionSeats) upgrade = seats.quantity;
  Task<void> opening =
      openSubscriptionPage(*page, *package, {.initialUpgradeFromQuantity = upgrade, .quantity = quantity});
  co_await opening;
}

std::vector<SubscriptionRouteLeg> routeOf(const std::vector<RouteLeg>& legs) {
  std::vector<SubscriptionRouteLeg> route;
  route.reserve(legs.size());
  for (const RouteLeg& leg : legs) route.push_back({.city = leg.city, .country = leg.country, .flag = leg.flag});
  return route;
}

// Sends the home-direct choice for a single location as the package's split intent.
std::function<Future<bool>(bool)> singleLocationCommit(ChangeLocationState& page, const PageToken& token,
                                                       std::string packageId) {
  return [scope = *page.consumerAccount, isCurrent = sameActionTest(page, token), packageId](bool homeDirect) {
    Task<bool> sending = setSplitIntent(scope, homeDirect, isCurrent, {.entryPackageId = packageId});
    return sending.future();
  };
}

Task<void> openSubscription(Page page, VpnPackage package, OpenSubscriptionArgs args) {
  const PageToken token = page->actionToken;
  if (!sameAction(*page, token)) co_return;
  auto alternative = std::make_shared<std::optional<RuClosedAlternative>>();
  const ChangeLocationPageProps& props = page->props();
  const std::optional<VpnCountry>& country = args.unchosen ? std::optional<VpnCountry>(args.unchosen->country)
                                                           : page->selectedCountry;
  const std::optional<VpnCity>& city = args.unchosen ? std::optional<VpnCity>(args.unchosen->city) : page->selectedCity;
  const int quantity = std::clamp(args.quantity, 1, kMaxSubscriptionSeats);

  SubscriptionPageProps shown{.package = package};
  if (country) shown.countryCode = country->id;
  if (city) shown.cityId = city->id;
  shown.locations = args.locations;
  if (quantity >= 2) shown.quantity = quantity;
  shown.initialTermMonths = props.pendingOrder && props.pendingOrder->termMonths >= 1
                                ? std::optional<int>(props.pendingOrder->termMonths)
                                : props.termMonths;
  shown.initialUpgradeFromQuantity = args.initialUpgradeFromQuantity;
  shown.trialOffer = props.trialOffer;
  shown.initialFreeTab = args.initialFreeTab || props.initialFreeTab;
  shown.initialSharedTab = args.initialSharedTab || props.initialSharedTab;
  shown.offerFreeChoice = props.showFreeEntry;
  shown.locationUnchosen = args.unchosen.has_value();
  shown.initialHomeDirect =
      args.initialHomeDirect.value_or(page->pendingPairDirect ? page->pendingPairDirect->homeDirect : false);
  shown.useReferralBalance = props.spendReferral;
  shown.upsell = props.upsell;
  if (page->pendingCityIds && props.pendingOrder) shown.pendingPayment = PendingPayment::fromOrder(*props.pendingOrder);
  shown.kitUnchanged = page->kitUnchanged();
  shown.pendingSummary = pendingOrderSummary(*page);
  if (!page->isChangeLocationMode()) shown.catalog = page->countries;
  shown.onRuClosedAlternative = [alternative](RuClosedAlternative offered) { *alternative = std::move(offered); };
  shown.accountScope = page->consumerAccount;
  shown.isCurrent = sameActionTest(*page, token);

  if (!args.unchosen) {
    if (args.selectedLocationLabel) {
      shown.selectedLocationLabel = args.selectedLocationLabel;
    } else if (page->selectedCountry && page->selectedCity) {
      shown.selectedLocationLabel = locationLabel(*page, *page->selectedCountry, *page->selectedCity);
    }
    if (args.selectedRoute) {
      shown.selectedRoute = routeOf(*args.selectedRoute);
    } else if (page->selectedCountry && page->selectedCity) {
      shown.selectedRoute = routeOf({page->routeLeg(*page->selectedCountry, *page->selectedCity)});
    }
  }
  if (!page->keepServerSplit()) {
    shown.onHomeDirectCommit =
        args.onHomeDirectCommit ? args.onHomeDirectCommit : singleLocationCommit(*page, token, package.id);
  }

  Future<std::optional<bool>> opened = MyNavigator::pushToRight<bool>(page->context(), SubscriptionPage::kRouteName,
                                                                      SubscriptionPage::create(std::move(shown)));
  const std::optional<bool> result = co_await opened;
  if (!sameAction(*page, token)) co_return;
  const bool placed = result == true;

  if (*alternative && page->mounted() && !placed) {
    bool found = false;
    page->rebuild([&] { found = page->selectRuAlternative(**alternative); });
    if (found && !page->buildingPlan()) {
      Task<void> again = onSelectForNewOrder(*page, quantity);
      co_await again;
    }
    co_return;
  }
  if (placed) {
    Task<void> marking = markPlannedTaken(*page);
    co_await marking;
  }
  if (!sameAction(*page, token)) co_return;
  if (placed && args.locations.size() > 1) {
    Task<int> issuing = issuePlannedSlots(*page);
    co_await issuing;
  }
  if (placed && sameAction(*page, token) && page->mounted()) page->closePage(true);
}

Task<void> markTaken(Page page) {
  const PageToken token = page->actionToken;
  if (!sameAction(*page, token) || !page->selectedCountry || !page->selectedCity) co_return;
  Future<void> taking = BestLocationPlan::taken(page->selectedCountry->id, page->selectedCity->id, sameActionTest(*page, token));
  co_await taking;
}

}  // namespace

Task<void> onSelectForNewOrder(ChangeLocationState& page, int quantity) {
  if (page.busy) co_return;
  Page self = page.self();
  std::exception_ptr failure;
  try {
    Task<void> flow = newOrder(self, std::clamp(quantity, 1, kMaxSubscriptionSeats));
    co_await flow;
  } catch (...) {
    failure = std::current_exception();
  }
  if (self->mounted() && self->busy) self->rebuild([&] { self->busy = false; });
  if (failure) std::rethrow_exception(failure);
}

Task<void> openSubscriptionPage(ChangeLocationState& page, VpnPackage package, OpenSubscriptionArgs args) {
  Task<void> opening = openSubscription(page.self(), std::move(package), std::move(args));
  co_await opening;
}

Future<std::optional<bool>> confirmDialog(ChangeLocationState& page, std::string body, std::string confirmLabel,
                                          std::string title, bool showCancel) {
  if (!page.mounted()) return async::makeReadyFuture(std::optional<bool>());
  return showAppConfirmDialog(page.context(), {.title = std::move(title),
                                               .message = std::move(body),
                                               .confirmText = std::move(confirmLabel),
                                               .confirmKey = toolkit::ui::ValueKey<std::string>::make("confirm-dialog-yes"),
                                               .showCancel = showCancel});
}

Task<void> markPlannedTaken(ChangeLocationState& page) {
  Task<void> marking = markTaken(page.self());
  co_await marking;
}

}  // namespace korvel::app
