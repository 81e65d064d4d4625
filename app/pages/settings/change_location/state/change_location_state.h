#pragma once

// ChangeLocationState: the one state object of the change-location page. Loading, the
// lookups, the measured default, moving a service, the best-location entry, the order flows,
// the plan view and the view all read and write its public fields; the flows that live in
// other folders (orders/, best_entry/, move/) are free functions taking the state by
// reference:
//
//   toolkit::async::Task<void> onSelectForNewOrder(ChangeLocationState& page, int quantity);
//
// Everything runs on the app's event loop, so nothing has a lock. Asynchronous work stays
// current by tokens: a load makes a new `loadToken`, a user action a new `actionToken`
// (newActionToken), and after every wait a step goes on only while currentForLoad(token) /
// currentForAction(token) holds; otherwise it stops without touching state. The same tests,
// as CurrencyTest values (loadTest / actionTest), go to the backend calls so that a
// superseded answer is dropped by the request frame. Change fields and redraw with rebuild().
//
// An operation that waits keeps the state alive with `auto self = page.self();` and tests
// `mounted()` (consumerCurrent does) before touching it again.
//
// Members are defined by concern: state/ (basics, lookups, labels, the selection record, the
// measured default, picks), load/ (initState, loading, follow-ups, dispose) and view/ (build
// and the view's own reactions).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "app/models/location_pair.h"
#include "app/models/ru_closed_answer.h"
#include "app/models/vpn_package_model.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/change_location/state/page_token.h"
#include "app/pages/settings/change_location/state/route_leg.h"
#include "app/pages/settings/change_location/state/route_plan.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/subscription_slots.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

namespace korvel::app {

class BestLocationController;
class HttpsLocationProbe;

// A catalogue package id -> the id of the account's service standing in its country and city.
using OwnedPackageMap = std::map<std::string, std::string>;

struct FindCityArgs {
  std::optional<std::string> cityId;
  std::optional<std::string> packageId;
};

class ChangeLocationState final : public toolkit::ui::State<ChangeLocationPage> {
 public:
  ChangeLocationState();
  ~ChangeLocationState() override;

  // ---- the page's fields (initial values as the page starts)

  // The scope of every backend call and currency test of the page; set once in initState.
  std::optional<AccountRequestScope> consumerAccount;
  // The running catalogue load and the running user action (a change of location, a
  // best-location search, a choice in the picker, the free tab, the order flows).
  PageToken loadToken;
  PageToken actionToken;
  std::optional<VpnCountry> selectedCountry;
  std::optional<VpnCity> selectedCity;
  // The catalogue is being fetched and no cached list is shown.
  bool loading = false;
  // A change, order or test-drive switch is running.
  bool busy = false;
  // The page's error line.
  std::optional<std::string> error;
  // The page's catalogue, in the backend's order.
  std::vector<VpnCountry> countries;
  // The catalogue object last handed to the picker; a new one only when `countries` changed
  // (the picker measures again for a new list object).
  std::shared_ptr<const std::vector<VpnCountry>> shownCountries;
  // The order plan's picks, the highlighted one, and whether the next choice appends one.
  std::vector<LocationPair> picks;
  int pickIndex = 0;
  bool addingPick = false;
  // The settings of a planned route.
  std::optional<RoutePlan> plan;
  // An explicit choice was made (user, best-location result, purchase hint, planned
  // location); once set it stays set and the measured default no longer applies.
  bool userChose = false;
  // The personal subscription slots requested at start (consumed by the new-order flow).
  std::optional<toolkit::async::Future<SubscriptionSlots>> slotsPrefetch;
  // The city ids of a restored pending order.
  std::optional<std::vector<std::string>> pendingCityIds;
  // A single location to be ordered with the home-direct option.
  std::optional<PendingPairDirect> pendingPairDirect;
  // Each follow-up action of loading runs at most once per page.
  bool pendingPromptShown = false;
  bool preselectHandled = false;
  bool autoProceedDone = false;
  bool autoBestDone = false;
  // The best-location controller and its latency probe, kept between openings of the
  // best-location page; whether one is open; the action token it was built under.
  std::shared_ptr<BestLocationController> bestController;
  std::shared_ptr<HttpsLocationProbe> bestProbe;
  bool bestOpen = false;
  PageToken bestToken;
  // The countries a custom exit rule may name, loaded once per page.
  std::optional<std::vector<RuleCountry>> ruleCountries;
  // The latency vantage context of the picker's stock probe, read at start; the measured
  // default asks the refresher what is still due under it.
  std::optional<std::string> rttContext;
  // Layout state of the plan view.
  std::shared_ptr<const toolkit::ui::GlobalKey> planCardKey = toolkit::ui::GlobalKey::make("change-location plan card");
  std::shared_ptr<toolkit::ui::ScrollController> planScroll;
  double planCardHeight = 270;

  // ---- basics (state/change_location_state.cpp)

  const ChangeLocationPageProps& props() const { return widget().props; }
  // A strong handle for an operation that waits (keeps the state alive, not mounted).
  std::shared_ptr<ChangeLocationState> self();
  // The page behind a weak handle while it is still mounted; null otherwise.
  static std::shared_ptr<ChangeLocationState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);

  // The modes; the first that matches wins: test drive, change of location, shared slot,
  // new order (also true for shared slot where the view and the flows say so).
  bool isNopayMode() const;
  bool isChangeLocationMode() const;
  bool sharedSlotMode() const;
  // Whether the best-location search is offered (the test drive's own answer in its mode;
  // never in change-location or shared-slot mode; otherwise some package of the catalogue
  // is ready and has a probe address).
  bool canFindBest() const;

  // Mounted, the consumer account is current as a native session, and the opener's test
  // (when given) answers true.
  bool consumerCurrent() const;
  // consumerCurrent and the load's / action's token is still the page's.
  bool currentForLoad(const PageToken& token) const;
  bool currentForAction(const PageToken& token) const;
  // The same tests for backend calls and other waits; they hold the page weakly.
  CurrencyTest consumerTest();
  CurrencyTest loadTest(const PageToken& token);
  CurrencyTest actionTest(const PageToken& token);
  // A new action token, made the page's at once; the older action stops at its next check.
  PageToken newActionToken();
  // A new load token, made the page's at once.
  PageToken newLoadToken();

  // Runs `change` and redraws while mounted (setState); after unmounting the change is
  // applied without a redraw.
  void rebuild(const std::function<void()>& change = {});
  // Selects a location (both parts, or none for neither).
  void select(const std::optional<LocationPair>& location);
  // The UI language's code, with the deprecated language subtags replaced ("iw" -> "he",
  // "in" -> "id", "ji" -> "yi", "jw" -> "jv", "mo" -> "ro"); "en" while unmounted.
  std::string uiLanguage() const;
  // The translated text of a key (the key itself while unmounted).
  std::string text(const std::string& key) const;
  // Closes the page with `value` (through the navigator), when it is mounted.
  void closePage(std::optional<bool> value);

  // ---- lookups and labels (state/change_location_lookups.cpp)

  // The first city (with its country) of the catalogue that has `cityId`, or else carries
  // `packageId`; only countries with the id `countryId` when that is not empty.
  std::optional<LocationPair> findCity(const std::string& countryId, const FindCityArgs& args) const;
  // The location latency (no measurement) of the first package of the catalogue with this
  // id, priced and placed or not; none when no package has it.
  std::optional<LocationLatency> exitByPackage(const std::string& packageId) const;
  // The client_country mark, or the flag code ru.
  static bool isHomeCountry(const VpnCountry& country);
  // The names in the UI language (the built-in country names apply); else the id.
  std::string countryLabel(const VpnCountry& country) const;
  std::string cityLabel(const VpnCity& city) const;
  RouteLeg routeLeg(const VpnCountry& country, const VpnCity& city) const;
  // Selects the catalogue city a Russia-closed alternative names and clears the error line;
  // false (nothing changed) when the catalogue has none.
  bool selectRuAlternative(const RuClosedAlternative& alternative);
  // Whether the cities chosen now are those of the restored pending order.
  bool kitUnchanged() const;
  // False without a pending order; true when it has no split; else kitUnchanged.
  bool keepServerSplit() const;

  // The account's services standing in catalogue packages (state/owned_packages.cpp): the
  // empty map whenever the page, the action running at the start or `isCurrent` is no longer
  // current; fails with StateError "Owned VPNs unavailable" when the services call fails.
  toolkit::async::Task<OwnedPackageMap> ownedPackages(CurrencyTest isCurrent);

  // ---- the selection record (state/selection_record.cpp)

  // The properties of "location_selected", in their order.
  json::Json locationSelectedProperties() const;
  void recordLocationSelected() const;

  // ---- the measured default selection (state/measured_selection.cpp)

  // Until the user chose, selects the fastest city abroad measured in the last ten minutes;
  // when only home cities answered and every measurable package abroad failed, sets up a
  // two-pick route (home entry, exit abroad). Never sets userChose.
  void applyMeasuredSelection();

  // ---- choices (state/change_location_picks.cpp)

  // A choice in the picker: a new action token (abandoning any waiting flow), not busy,
  // userChose, the choice put into the route plan while one is built (pickCity) or selected,
  // no error line; redrawn.
  void onPick(const VpnCountry& country, const VpnCity& city);
  // Puts a choice into the route plan's picks and selects the highlighted pick.
  void pickCity(const VpnCountry& country, const VpnCity& city);
  // A route plan is being built: a plan and at least one pick.
  bool buildingPlan() const { return plan.has_value() && !picks.empty(); }
  // Whether the free-tier entry is shown.
  bool freeEntryShown() const;

  // ---- loading (load/)

  void initState() override;
  void dispose() override;
  // Loads or reloads the catalogue, selects the defaults and schedules the follow-ups.
  toolkit::async::Task<void> loadPackages();
  // The latency cache changed: redraw and apply the measured default, while mounted.
  void rttChanged();
  // Reads the vantage context for the catalogue shown (new-order mode) and applies the
  // measured default again when it changed.
  void refreshRttContext();

  // ---- the view (view/)

  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  // The main button in new-order mode: the new-order flow while current and not busy.
  toolkit::async::Task<void> selectLocationIntent();
  // The free flow, and the free-tier page on its own.
  toolkit::async::Task<void> openFree();
  toolkit::async::Task<void> openFreeOnlyPage();
  // The main button in test-drive mode.
  toolkit::async::Task<void> applyNopayLocation();

 private:
  // The latency cache's listener while the page is mounted.
  toolkit::async::ListenerHandle _rttListener;
};

}  // namespace korvel::app
