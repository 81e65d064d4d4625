/*
 * Turns a tap on a paid offer into an analytics event and a purchase entry, then opens the
 * purchase flow or the location picker without waiting for it. The shared entry is the base for
 * all orders: the personal variants build it first and then overwrite the tab, trial, term, promo
 * code and route flag. Capabilities may be absent, in which case there is no upsell and the
 * built-in policy supplies the defaults.
 */
#include "app/pages/free_tier/connect/free_vpn_upgrade.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/pages/free_tier/load/free_vpn_load.h"
#include "app/pages/free_tier/route/free_route.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/analytics/free_analytics.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kAddServerRoute = "Add New Server Page";

std::string sourceOf(const std::string& target) { return "free_page_" + target; }

// The one place that opens an order; it needs a mounted page because it uses the page's context.
// The result is ignored, so the caller goes on at once.
void open(FreeVpnPageState& page, const PurchaseEntry& entry, const std::string& target) {
  if (!page.mounted()) return;
  Future<void> opening = openPurchaseEntry(page.context(), entry, sourceOf(target));
  opening.ignore();
}

// The location picker for a personal server; the page reloads when it closes while current.
Task<void> openPersonalPicker(std::shared_ptr<FreeVpnPageState> page) {
  if (!page->mounted()) co_return;
  ChangeLocationPageProps props;
  props.accountScope = page->scope;
  props.showFreeEntry = false;
  props.initialSharedTab = false;
  props.sharedSlotOnly = false;
  Future<std::any> closed =
      MyNavigator::pushToRight(page->context(), kAddServerRoute, ChangeLocationPage::create(std::move(props)));
  co_await closed;
  // No reload while a connect, release or delete is running, since a load would replace the route
  // and rules that the action works with.
  if (!page->current() || page->busy) co_return;
  // The loading state is set here because startLoad leaves it alone; the old error goes with it.
  page->update([&] {
    page->loading = true;
    page->loadError.reset();
  });
  startLoad(*page);
}

}  // namespace

PurchaseEntry sharedEntry(const FreeVpnPageState& page) {
  const std::optional<FreeUpsell> upsell = page.capabilities ? page.capabilities->upsell : std::nullopt;
  std::optional<std::string> exit;
  std::optional<std::string> exitCity;
  if (upsell && !upsell->exitCountry.empty()) exit = upsell->exitCountry;
  if (upsell && !upsell->exitCity.empty()) exitCity = upsell->exitCity;
  // Only without an exit from the upsell: the last city of the route is its exit. For the route
  // {7, 12} the country is that of location 12, or none when that location is not listed or has no
  // country code.
  if (!exit && !page.routeCityIds.empty()) {
    for (const FreeVpnLocation& location : page.locations) {
      if (location.cityId != page.routeCityIds.back() || location.countryCode.empty()) continue;
      exit = location.countryCode;
      if (!exitCity) exitCity = cityOfLabel(location.label);
      break;
    }
  }
  const FreeUIPolicy policy = page.capabilities ? page.capabilities->uiPolicy : FreeUIPolicy::builtIn();
  PurchaseEntry entry;
  entry.tab = PurchaseTab::shared;
  entry.trial = false;
  entry.term = policy.upsellDefaultTermMonths.value_or(12);
  entry.promo = policy.upsellPromoCode;
  entry.checkUnpaid = true;
  entry.renew = false;
  entry.freeRoute = !exit.has_value();
  entry.exit = std::move(exit);
  entry.exitCity = std::move(exitCity);
  entry.upsell = upsell;
  return entry;
}

// The event is recorded first, so a tap counts even if the page is no longer mounted and nothing
// opens.
void upgrade(FreeVpnPageState& page, bool shared, const std::string& target) {
  FreeAnalytics::track("free_upsell_click", {{"placement", page.placement()}, {"target", target}});
  if (shared) {
    open(page, sharedEntry(page), target);
    return;
  }
  if (!page.mounted()) return;
  Task<void> picking = openPersonalPicker(page.self());
  (void)picking;
}

void upgradePersonal(FreeVpnPageState& page, const std::string& target) {
  // Tested before anything else because the offer is worked out with the localizations of the
  // page's context.
  if (!page.mounted()) return;
  const std::optional<FreeUpsell> upsell = page.capabilities ? page.capabilities->upsell : std::nullopt;
  const PersonalOffer offer = personalOfferFor(ui::Localizations::of(page.context()), upsell);
  std::string event = target;
  // Only the event name gets the suffix: with a trial, "notif_dialog_personal" is recorded as
  // "notif_dialog_personal_trial" and "trial" stays "trial". The purchase source below still uses
  // the plain target.
  if (offer.trial) event = target == "trial" ? std::string("trial") : target + "_trial";
  FreeAnalytics::track("free_upsell_click", {{"placement", page.placement()}, {"target", event}});
  const FreeUIPolicy policy = page.capabilities ? page.capabilities->uiPolicy : FreeUIPolicy::builtIn();
  PurchaseEntry entry = sharedEntry(page);
  entry.tab = PurchaseTab::personal;
  entry.trial = offer.trial;
  // A trial goes without term and promo code. Otherwise the policy's term is taken as it is, so
  // the 12 that sharedEntry fills in does not carry over and the term may be empty.
  entry.term = offer.trial ? std::nullopt : policy.upsellDefaultTermMonths;
  entry.promo = offer.trial ? std::nullopt : policy.upsellPromoCode;
  // Set even when an exit country is known, unlike in the shared order.
  entry.freeRoute = true;
  open(page, entry, target);
}

void upgradePersonalWithPromo(FreeVpnPageState& page, const std::string& promo, const std::string& target) {
  FreeAnalytics::track("free_upsell_click", {{"placement", page.placement()}, {"target", target}, {"promo", promo}});
  PurchaseEntry entry = sharedEntry(page);
  entry.tab = PurchaseTab::personal;
  entry.trial = false;
  // Clears the term sharedEntry filled in, so the promo code goes out without one.
  entry.term.reset();
  entry.promo = promo;
  entry.freeRoute = true;
  open(page, entry, target);
}

}  // namespace korvel::app
