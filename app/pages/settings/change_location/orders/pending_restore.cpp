/*
 * Rebuilds the page's selection from an unpaid order and later describes that selection as a
 * summary. The restoration looks up the order's locations in the catalogue, turns several into
 * picks with a route plan or keeps one as a plain selection, then registers the invoice to
 * replace. It runs under the page's present action token and stops once that token or the load
 * test is out of date. Filling pendingCityIds is its last step, and the summary stays empty until
 * that has happened.
 */
#include "app/pages/settings/change_location/orders/pending_restore.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/pages/settings/change_location/orders/order_currency.h"
#include "app/pages/settings/change_location/orders/order_texts.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/localization/catalog_names.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Task;
using Page = std::shared_ptr<ChangeLocationState>;

namespace {

// Tells whether the split refers to a service by id, as entry or as an exit. Such ids can be
// turned into packages only with the owned map, so restore reads that map just in this case.
bool splitNamesService(const PendingOrder& order) {
  if (!order.split) return false;
  if (!order.split->entryServiceId.empty()) return true;
  for (const PendingOrderSplitRule& rule : order.split->rules) {
    if (!rule.exitServiceId.empty()) return true;
  }
  return false;
}

// The catalogue package whose location the account's service stands in; the first entry wins.
std::optional<std::string> packageOfService(const OwnedPackageMap& owned, const std::string& serviceId) {
  if (serviceId.empty()) return std::nullopt;
  for (const auto& [packageId, service] : owned) {
    if (service == serviceId) return packageId;
  }
  return std::nullopt;
}

// Turns the order's split into the page's plan. An exit is found by its package id or, when that
// is blank, through the owned service: with owned {p7: s1}, a rule naming only s1 becomes the exit
// of p7. Rules whose package the catalogue does not hold are left out.
RoutePlan routePlanOf(const ChangeLocationState& page, const PendingOrder& order, const OwnedPackageMap& owned) {
  RoutePlan plan;
  if (!order.split) return plan;
  plan.homeDirect = order.split->homeDirect;
  plan.ownedEntryPackageId = packageOfService(owned, order.split->entryServiceId);
  for (const PendingOrderSplitRule& rule : order.split->rules) {
    std::string packageId = rule.exitPackageId;
    if (packageId.empty()) packageId = packageOfService(owned, rule.exitServiceId).value_or("");
    if (std::optional<LocationLatency> exit = page.exitByPackage(packageId)) {
      plan.exits.push_back(CustomExit{.countryCode = rule.country, .exit = std::move(*exit)});
    }
  }
  return plan;
}

Task<void> restore(Page page, PendingOrder order, CurrencyTest loadTest) {
  const PageToken token = page->actionToken;
  // Tested again after the wait below, because the page may have begun another action or catalogue
  // load by then. An empty loadTest counts as passed.
  auto current = [&] { return sameAction(*page, token) && (!loadTest || loadTest()); };
  if (!current()) co_return;
  std::optional<LocationPair> main = page->findCity(order.groupId, {.packageId = order.packageId});
  if (!main) {
    page->rebuild([&] { page->error = orderText(*page, "pending_order_location_gone"); });
    co_return;
  }
  std::vector<LocationPair> kit{*main};
  // One id is kept per ordered location, blank when the order has none, even if the lookup below
  // fails. A main location plus three others, one without an id and one gone from the catalogue,
  // gives four ids but a kit of two.
  std::vector<std::string> cityIds{main->city.id};
  for (const PendingOrderLocation& location : order.locations) {
    cityIds.push_back(location.cityId.value_or(""));
    if (!location.cityId) continue;
    if (std::optional<LocationPair> found = page->findCity(location.groupId, {.cityId = location.cityId})) {
      kit.push_back(std::move(*found));
    }
  }
  // The kit counts the locations found, so an order of several whose others are gone is restored
  // as a single location.
  if (kit.size() > 1) {
    OwnedPackageMap owned;
    if (splitNamesService(order)) {
      Task<OwnedPackageMap> reading = page->ownedPackages(sameActionTest(*page, token));
      owned = co_await reading;
      if (!current()) co_return;
    }
    RoutePlan plan = routePlanOf(*page, order, owned);
    page->rebuild([&] {
      page->picks = kit;
      page->pickIndex = 0;
      page->addingPick = false;
      page->plan = std::move(plan);
    });
  } else if (order.split && order.split->homeDirect && !order.split->entryPackageId.empty()) {
    // A single location has no route plan to carry the home-direct flag, so the flag and its entry
    // package are kept in pendingPairDirect.
    page->rebuild([&] {
      page->pendingPairDirect = PendingPairDirect{.homeDirect = true, .entryPackageId = order.split->entryPackageId};
    });
  }
  if (!current()) co_return;
  // Set only after the main location was found and the last test passed; an abandoned restoration
  // leaves the invoice to replace untouched.
  setReplacingInvoiceId(order.invoiceId);
  page->rebuild([&] {
    page->pendingCityIds = std::move(cityIds);
    page->select(*main);
  });
}

std::vector<std::string> splitLines(const ChangeLocationState& page, const PendingOrderSplit& split) {
  std::vector<std::string> lines;
  if (split.homeDirect && !split.homeCountryName.empty()) {
    lines.push_back(orderText(page, "pending_order_split_direct", {{"country", split.homeCountryName}}));
  }
  const std::string language = page.uiLanguage();
  for (const PendingOrderSplitRule& rule : split.rules) {
    const std::string name = rule.countryName.empty() ? rule.country : rule.countryName;
    std::optional<LocationLatency> exit = page.exitByPackage(rule.exitPackageId);
    if (!exit) {
      lines.push_back(orderText(page, "pending_order_split_rule_own", {{"name", name}}));
      continue;
    }
    std::vector<LanguageName> cityNames;
    for (const VpnNameModel& each : exit->package.cityNames) cityNames.emplace_back(each.lang, each.name);
    // The exit's label falls back in steps: the package's city name in the page's language, the
    // country's label, then the country's id.
    std::string label = localizedCatalogName(cityNames, language).value_or("");
    if (label.empty()) label = page.countryLabel(exit->country);
    if (label.empty()) label = exit->country.id;
    lines.push_back(orderText(page, "pending_order_split_rule", {{"name", name}, {"exit", label}}));
  }
  return lines;
}

}  // namespace

Task<void> restorePendingOrder(ChangeLocationState& page, PendingOrder order, CurrencyTest loadTest) {
  Task<void> restoring = restore(page.self(), std::move(order), std::move(loadTest));
  co_await restoring;
}

std::optional<PendingOrderSummary> pendingOrderSummary(const ChangeLocationState& page) {
  const std::optional<PendingOrder>& order = page.props().pendingOrder;
  // pendingCityIds is empty until restore has finished, so an order that could not be restored
  // gives no summary.
  if (!order || !page.pendingCityIds) return std::nullopt;
  std::vector<LocationPair> kit;
  if (page.buildingPlan()) {
    kit = page.picks;
  } else if (page.selectedCountry && page.selectedCity) {
    kit.push_back({.city = *page.selectedCity, .country = *page.selectedCountry});
  }
  PendingOrderSummary summary{.invoiceId = order->invoiceId};
  for (const LocationPair& location : kit) {
    summary.locationRows.push_back(
        {.flag = location.country.flag, .label = locationLabel(page, location.country, location.city)});
  }
  if (order->split && page.kitUnchanged()) summary.splitLines = splitLines(page, *order->split);
  return summary;
}

}  // namespace korvel::app
