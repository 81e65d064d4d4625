/*
 * Orders a route of picks and issues planned locations from free slots. Ordering sends the split
 * intent first, saves the plan, then either issues from free slots or opens the subscription page
 * with the whole route. The saved BestLocationPlan links the steps: issuing reads its locations
 * from there and reports the ordered ones back. Each coroutine notes the page's action token at
 * its start and compares it after waits, so a newer action on the page ends the older one.
 */
#include "app/pages/settings/change_location/orders/route_order.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/features/best_location/plan/best_location_plan.h"
#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/orders/order_currency.h"
#include "app/pages/settings/change_location/orders/order_texts.h"
#include "app/pages/settings/change_location/orders/slot_orders.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/subscription_slot_order.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/split_intent/split_intent.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Page = std::shared_ptr<ChangeLocationState>;

namespace {

// What one ordering of a route knows when it sends the route's split intent.
struct RouteCommit {
  AccountRequestScope scope;
  CurrencyTest isCurrent;
  // Maps package id to service id; a package found here is sent as the existing service, others by
  // package id.
  OwnedPackageMap owned;
  std::vector<std::string> pickPackageIds;
  // The owned entry (when the route has one), then the picks' packages.
  std::vector<std::string> chain;
  // Custom exits as the plan had them when ordering began; intentOf filters them.
  std::vector<CustomExit> exits;
};

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  for (const std::string& each : ids) {
    if (each == id) return true;
  }
  return false;
}

// Takes the entry from the first place of the chain and the main exit from the second. With chain
// A, B, C and A owned as s1, the entry is service s1 and the exit is package B; C appears only if
// a custom exit uses it. A chain of one leaves the exit unset.
SplitIntentOptions intentOf(const RouteCommit& commit) {
  SplitIntentOptions options;
  auto ownedService = [&](const std::string& packageId) -> std::optional<std::string> {
    auto it = commit.owned.find(packageId);
    if (it == commit.owned.end()) return std::nullopt;
    return it->second;
  };
  if (!commit.chain.empty()) {
    if (std::optional<std::string> service = ownedService(commit.chain[0])) {
      options.entryServiceId = service;
    } else {
      options.entryPackageId = commit.chain[0];
    }
  }
  if (commit.chain.size() > 1) {
    if (std::optional<std::string> service = ownedService(commit.chain[1])) {
      options.exitServiceId = service;
    } else {
      options.exitPackageId = commit.chain[1];
    }
  }
  for (const CustomExit& exit : commit.exits) {
    const std::string& packageId = exit.exit.package.id;
    std::optional<std::string> service = ownedService(packageId);
    // A rule can point only at a service the account has or at a package in this very order; other
    // exits are dropped.
    if (!service && !contains(commit.pickPackageIds, packageId)) continue;
    SplitIntentRule rule{.country = exit.countryCode};
    if (service) {
      rule.exitServiceId = service;
    } else {
      rule.exitPackageId = packageId;
    }
    options.rules.push_back(std::move(rule));
  }
  return options;
}

// Takes the commit by value, so the coroutine has its own copy while the request runs, also when
// the subscription page calls it later through its callback.
Task<bool> commitRoute(RouteCommit commit, bool homeDirect) {
  Task<bool> sending = setSplitIntent(commit.scope, homeDirect, commit.isCurrent, intentOf(commit));
  co_return co_await sending;
}

// Plan entries for the picks from index `from` on: picks a, b, c give b, c from 1 and all three
// from 0. A start at or past the end gives an empty plan.
std::vector<PlannedLocation> plannedOf(const std::vector<LocationPair>& picks, std::size_t from) {
  std::vector<PlannedLocation> planned;
  for (std::size_t i = from; i < picks.size(); ++i) {
    planned.push_back({.country = picks[i].country.id, .city = picks[i].city.id});
  }
  return planned;
}

Task<void> orderPicks(Page page) {
  // A new token makes this the page's current action and so ends work still running under the
  // earlier one.
  const PageToken token = page->newActionToken();
  if (!sameAction(*page, token)) co_return;
  // valid and pickPackageIds grow together, so the same index means the same pick. Picks without a
  // default package cannot be ordered and are left out of both, and of the counts below.
  std::vector<LocationPair> valid;
  std::vector<std::string> pickPackageIds;
  for (const LocationPair& pick : page->picks) {
    if (std::optional<VpnPackage> package = pick.city.defaultPackage()) {
      valid.push_back(pick);
      pickPackageIds.push_back(package->id);
    }
  }
  if (valid.empty()) co_return;
  page->rebuild([&] { page->error.reset(); });
  page->recordLocationSelected();

  OwnedPackageMap owned;
  bool ownedFailed = false;
  try {
    Task<OwnedPackageMap> reading = page->ownedPackages(sameActionTest(*page, token));
    owned = co_await reading;
  } catch (...) {
    // The failure is only noted here, so that the token test below comes before the error is
    // shown; a superseded action must not write to the page.
    ownedFailed = true;
  }
  if (!sameAction(*page, token)) co_return;
  if (ownedFailed) {
    page->rebuild([&] { page->error = orderText(*page, "unexpected_error"); });
    co_return;
  }

  const RoutePlan plan = page->plan.value_or(RoutePlan{});
  RouteCommit commit{.scope = *page->consumerAccount,
                     .isCurrent = sameActionTest(*page, token),
                     .owned = owned,
                     .pickPackageIds = pickPackageIds,
                     .chain = {},
                     .exits = plan.exits};
  // The owned entry goes in front and so moves the picks back one place: with owned entry E and
  // picks A, B the chain is E, A, B and A is the main exit. Without it, A is the entry and B the
  // exit.
  if (plan.ownedEntryPackageId) commit.chain.push_back(*plan.ownedEntryPackageId);
  for (const std::string& id : pickPackageIds) commit.chain.push_back(id);

  // When the page keeps the server's split, nothing is sent at this point. Otherwise a failed
  // commit stops the order before any slot is used or page opened.
  if (!page->keepServerSplit()) {
    Task<bool> committing = commitRoute(commit, plan.homeDirect);
    const bool committed = co_await committing;
    if (!sameAction(*page, token)) co_return;
    if (!committed) {
      page->rebuild([&] { page->error = orderText(*page, "unexpected_error"); });
      co_return;
    }
  }

  // For now the plan holds the picks after the first. It is saved again from index 0 if free slots
  // are used, because issuePlannedSlots takes what it orders from the plan.
  Future<void> saving = BestLocationPlan::save(plannedOf(valid, 1), sameActionTest(*page, token));
  co_await saving;
  if (sameAction(*page, token)) page->rebuild([&] { page->select(valid.front()); });

  Task<SubscriptionSlots> reading = getSubscriptionSlots(
      {.accountScope = *page->consumerAccount, .isCurrent = sameActionTest(*page, token), .tier = "personal"});
  const SubscriptionSlots seats = co_await reading;
  if (!sameAction(*page, token)) co_return;

  const int count = static_cast<int>(valid.size());
  // The free slots must cover the whole route: 3 free for 2 picks brings up the question, 1 free
  // for 2 goes straight on to the subscription page. Refusing or dismissing the question leads
  // there too.
  if (seats.available >= count) {
    Future<std::optional<bool>> asking =
        confirmDialog(*page, orderText(*page, "order_several_slots_body", {{"available", std::to_string(seats.available)}}),
                      orderText(*page, "order_several_slots_confirm"),
                      orderText(*page, "order_several_slots_title", {{"count", std::to_string(count)}}));
    const std::optional<bool> confirmed = co_await asking;
    if (!sameAction(*page, token)) co_return;
    if (confirmed == true) {
      Future<void> planning = BestLocationPlan::save(plannedOf(valid, 0), sameActionTest(*page, token));
      co_await planning;
      if (!sameAction(*page, token)) co_return;
      Task<int> issuing = issuePlannedSlots(*page);
      const int issued = co_await issuing;
      if (!sameAction(*page, token)) co_return;
      // One issued service is enough to close the page; with none, control runs on to the
      // subscription page.
      if (issued >= 1 && page->mounted()) {
        page->closePage(true);
        co_return;
      }
    }
  }

  std::optional<int> upgrade;
  // An upgrade is proposed only to an account with seats, none of them free, whose total stays
  // within the limit. With 2 seats in use and 3 picks the sum tested is 5, and the value passed on
  // is the present quantity, 2.
  if (seats.quantity >= 1 && seats.available == 0 && seats.quantity + count <= kMaxSubscriptionSeats) {
    upgrade = seats.quantity;
  }
  // The callback captures the commit by copy, since the subscription page may call it with another
  // home-direct choice after this function's locals have changed or gone.
  OpenSubscriptionArgs args{.initialHomeDirect = plan.homeDirect,
                            .initialUpgradeFromQuantity = upgrade,
                            .onHomeDirectCommit = [commit](bool homeDirect) { return commitRoute(commit, homeDirect).future(); },
                            .quantity = count};
  for (const LocationPair& pick : valid) args.locations.push_back({.cityId = pick.city.id, .groupId = pick.country.id});
  std::string label;
  std::vector<RouteLeg> route;
  // The label and the legs follow the chain, so an owned entry shows up here although it is not
  // among the locations to order. An id the catalogue lacks is skipped in both, and the arrow is
  // added only between labels.
  for (const std::string& id : commit.chain) {
    std::optional<LocationPair> found = locate(*page, id);
    if (!found) continue;
    if (!label.empty()) label += " \u2192 ";
    label += locationLabel(*page, found->country, found->city);
    route.push_back(page->routeLeg(found->country, found->city));
  }
  args.selectedLocationLabel = std::move(label);
  args.selectedRoute = std::move(route);
  Task<void> opening = openSubscriptionPage(*page, *valid.front().city.defaultPackage(), std::move(args));
  co_await opening;
}

// The catalogue city of a planned location: the last country with its id and, in it, the last
// city with its id.
std::optional<LocationPair> plannedCity(const std::vector<VpnCountry>& countries, const PlannedLocation& planned) {
  const VpnCountry* country = nullptr;
  for (const VpnCountry& candidate : countries) {
    if (candidate.id == planned.country) country = &candidate;
  }
  if (country == nullptr) return std::nullopt;
  std::optional<VpnCity> found;
  for (VpnCity& city : country->cities()) {
    if (city.id == planned.city) found = std::move(city);
  }
  if (!found) return std::nullopt;
  return LocationPair{.city = std::move(*found), .country = *country};
}

// Works under the caller's token rather than a new one, so orderPicks can call it in the middle of
// its own action. A location that is gone, has no default package or has no price is passed over
// and stays in the plan.
Task<int> issueSlots(Page page) {
  const PageToken token = page->actionToken;
  if (!sameAction(*page, token)) co_return 0;
  Future<std::vector<PlannedLocation>> loading = BestLocationPlan::load(sameActionTest(*page, token));
  const std::vector<PlannedLocation> planned = co_await loading;
  int count = 0;
  for (const PlannedLocation& location : planned) {
    if (!sameAction(*page, token)) co_return count;
    std::optional<LocationPair> found = plannedCity(page->countries, location);
    if (!found) continue;
    std::optional<VpnPackage> package = found->city.defaultPackage();
    if (!package) continue;
    std::optional<Pricing> price = defaultPricingForSlotOrder(*package);
    if (!price) continue;
    Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({.accountScope = *page->consumerAccount,
                                                                  .cityId = found->city.id,
                                                                  .groupId = found->country.id,
                                                                  .isCurrent = sameActionTest(*page, token),
                                                                  .pricingId = price->id});
    const SlotOrderResult result = co_await ordering;
    if (!sameAction(*page, token)) co_return count;
    // Without a free slot the remaining locations would be refused as well, so the loop ends;
    // another failure affects just its own location and the loop goes on.
    if (result.noSlots) break;
    if (!result.ordered()) continue;
    Future<void> recording = ServerConfigTimer::instance().saveConfigStartTime(*result.serviceId);
    co_await recording;
    ++count;
    if (!sameAction(*page, token)) co_return count;
    // Reported only after the order succeeded, so locations not ordered remain planned for a later
    // attempt.
    Future<void> taking = BestLocationPlan::taken(location.country, location.city, sameActionTest(*page, token));
    co_await taking;
  }
  if (count > 0 && sameAction(*page, token)) {
    // The refresh is started once for the whole batch and not awaited, so the count is returned
    // without waiting for it.
    ActiveServicesCacheService::instance()
        .requestRefresh({.accountScope = page->consumerAccount, .isCurrent = sameActionTest(*page, token)})
        .ignore();
  }
  co_return count;
}

Task<void> selectPlanned(Page page, CurrencyTest loadTest) {
  const PageToken token = page->actionToken;
  CurrencyTest actionTest = sameActionTest(*page, token);
  // Both tests are captured by copy, so the combined one can be handed to the load. It fails when
  // the page starts another action or the catalogue load is replaced.
  CurrencyTest combined = [actionTest, loadTest] { return actionTest() && (!loadTest || loadTest()); };
  if (!combined()) co_return;
  Future<std::vector<PlannedLocation>> loading = BestLocationPlan::load(combined);
  const std::vector<PlannedLocation> planned = co_await loading;
  if (!combined()) co_return;
  // The plan's order decides, not the catalogue's: the first planned location with a matching city
  // that has a default package is selected, and the search ends there.
  for (const PlannedLocation& location : planned) {
    for (const VpnCountry& country : page->countries) {
      if (country.id != location.country) continue;
      for (VpnCity& city : country.cities()) {
        if (city.id != location.city || !city.defaultPackage()) continue;
        page->rebuild([&] {
          page->select(LocationPair{.city = std::move(city), .country = country});
          page->userChose = true;
        });
        co_return;
      }
    }
  }
}

}  // namespace

// Passes on page.self(), a shared pointer that keeps the page object alive while the inner
// coroutine waits.
Task<void> orderRoute(ChangeLocationState& page) {
  Task<void> ordering = orderPicks(page.self());
  co_await ordering;
}

Task<int> issuePlannedSlots(ChangeLocationState& page) {
  Task<int> issuing = issueSlots(page.self());
  co_return co_await issuing;
}

// Looks through the full package list of a city, not just its default package, so a location is
// found by a secondary package too.
std::optional<LocationPair> locate(const ChangeLocationState& page, const std::string& packageId) {
  for (const VpnCountry& country : page.countries) {
    for (VpnCity& city : country.cities()) {
      for (const VpnPackage& package : city.packages) {
        if (package.id == packageId) return LocationPair{.city = std::move(city), .country = country};
      }
    }
  }
  return std::nullopt;
}

Task<void> selectPlannedLocation(ChangeLocationState& page, CurrencyTest loadTest) {
  Task<void> selecting = selectPlanned(page.self(), std::move(loadTest));
  co_await selecting;
}

}  // namespace korvel::app
