// The change-location page's best-location search against the local HTTPS backend over real
// TLS, with the real page, the real best-location page and its controller: what the search
// prepares (the owned services, the split home, the rule countries of the presets), the
// three choices it acts on (an owned location, a new one, a route with its split intent),
// and the controller kept between openings until another action or the page's end.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/page/best_location_page.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/pages/settings/change_location/best_entry/best_entry.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::SplitRoutes;

// Opens the real change-location page for each test, starts the search from its state, and makes
// the choice by calling the callbacks in the best-location page's props. The results are then read
// from three places: the page state, the split intent the backend stored, and the value the page
// closed with. The fixture rewrites backend data and shared caches before the page opens, because
// the page loads from them. The network text here serves both as the faked fingerprint and in the
// context of remembered latencies, so the two have to stay equal.
constexpr const char* kNetwork = "eth0=192.168.1.20";

// Works on its own copy of the package and derives the probe address from the id, which has to be
// a string: package 301 gets a path ending in /probe/301.
json::Json measurable(json::Json package) {
  package["probe_url"] = "https://127.0.0.1:9/probe/" + package["id"].get<std::string>();
  return package;
}

// The Netherlands (the client's country, Amsterdam owned as 1001), Germany and France.
json::Json searchCatalogue() {
  json::Json nl = country("nl", "NL", "Netherlands", json::Json::array({measurable(package("301", "ams", "Amsterdam", "ams-1"))}));
  // This mark makes "nl" the client country id, the same id rememberLatencies puts in its context.
  nl["client_country"] = true;
  // Tests use three keys for one place: the package id ("302") for latencies and intents, the city
  // id ("fra") for findCity and selections, and the location ("fra-1") for the latency cache.
  return json::Json::array(
      {nl,
       country("de", "DE", "Germany",
               json::Json::array({measurable(package("302", "fra", "Frankfurt", "fra-1")),
                                  measurable(package("303", "ber", "Berlin", "ber-1"))}),
               true, "303"),
       country("fr", "FR", "France", json::Json::array({measurable(package("304", "par", "Paris", "par-1"))}))});
}

json::Json preset(const std::string& id, const std::string& name, json::Json names = json::Json::object()) {
  return json::Json{{"id", id}, {"name", name}, {"names", std::move(names)}, {"networks", json::Json::array()},
                    {"domains", json::Json::array()}, {"network_count", 0}};
}

class BestEntryTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // Without an active backend no world is built; TearDown tests the same flag before it cleans
    // up.
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(searchCatalogue());
    // Listed out of order and mixed with entries that must be dropped: a plain id, a three-letter
    // lower-case code and a city. US, AT and AL remain.
    server->serviceApi().module<SplitRoutes>().setPresets(json::Json::array(
        {preset("country:US", "United States"), preset("streaming", "Streaming"), preset("country:deu", "Germany"),
         preset("country:AT", "Austria", {{"en", "Austria"}}), preset("city:DE", "Berlin"),
         preset("country:AL", "Albania")}));
    {
      // 1001 stands in Amsterdam, so it owns the catalogue's package 301.
      auto& state = server->serviceApi().state();
      // The lock and the service pointer live only in this block, so the lock is released before
      // the page opens and starts asking the backend.
      auto lock = korvel::testing::backend::lockState(state);
      json::Json* service = state.service(lock, "1001");
      ASSERT_NE(service, nullptr);
      (*service)["flag"] = "NL";
      (*service)["city_names"] = json::Json::array({json::Json{{"lang", "en"}, {"name", "Amsterdam"}}});
    }
    // Both caches are static and outlive a test, so they are emptied here and again in TearDown; a
    // leftover package list or latency would change what the next page sees.
    forgetCachedFullPackageListForTesting();
    LocationRttCache::reset();
    // Pins the network the latencies belong to. The fingerprint and the disconnected state are the
    // values rememberLatencies passes to contextText; a change here has to be made there too.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>(kNetwork)); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] {
                              return toolkit::async::makeReadyFuture(std::vector<std::string>{"eth0"});
                            }});
    world = std::make_unique<ChangeLocationWorld>();
    world->open(ChangeLocationPage::create({}));
    // The tests look up cities and packages in the catalogue at once, so the fixture waits until
    // it has loaded.
    ASSERT_TRUE(world->settle([&] { return !world->page().loading && !world->page().countries.empty(); }));
  }
  void TearDown() override {
    if (active) {
      // The page goes first, while the faked sources and the backend it may still use are in
      // place; the base class comes last.
      world.reset();
      RttVantage::setSources({});
      LocationRttCache::reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  ChangeLocationState& page() { return world->page(); }
  bool bestShown() { return ui::find::byType<BestLocationPage>().count() > 0; }
  // Refers into the mounted widget, so it holds only while the best-location page is shown. Tests
  // copy the controller pointer out before a choice closes that page.
  const BestLocationPageProps& best() { return world->tester.widget<BestLocationPage>(ui::find::byType<BestLocationPage>()).props; }

  // Opens the search and waits until the best-location page has its setup.
  BestLocationSetup openSearch() {
    // openBest finishes only after its page has closed, so its future is stored instead of waited
    // for. Finish one search before opening the next, since this overwrites the stored future.
    searching = openBest(page()).future();
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(world->settle([&] { return bestShown(); }));
    // The future is copied out of the props first, so that waiting does not depend on a reference
    // into the widget.
    toolkit::async::Future<BestLocationSetup> setup = best().setup;
    EXPECT_TRUE(world->settle([&] { return setup.isReady(); }));
    return setup.value();
  }
  // Latencies measured a moment ago for every package, so a test run reuses them all.
  void rememberLatencies() {
    // The context has to equal the one the controller works out for itself: not connected, this
    // network, client country "nl". With another context the entries would not count as reusable.
    const std::string context = RttVantage::contextText(false, kNetwork, "nl");
    for (const auto& [location, ms] : std::vector<std::pair<std::string, int>>{
             {"ams-1", 12}, {"fra-1", 30}, {"ber-1", 35}, {"par-1", 48}}) {
      LocationRttCache::record(location, ms, LocationRttCache::kSourcePicker, {.context = context});
    }
  }
  void measureOnPage() {
    // Holding a shared pointer keeps the controller alive through the wait, whatever happens to
    // the widget.
    std::shared_ptr<BestLocationController> controller = best().controller;
    toolkit::async::Future<void> run = controller->start();
    ASSERT_TRUE(world->settle([&] { return run.isReady(); }));
    ASSERT_EQ(controller->phase(), BestLocationPhase::done);
  }
  void closeWithoutChoice() {
    // Pops the topmost route, which is the best-location page as long as it is open; openBest then
    // finishes with no choice to apply.
    world->navigator().pop();
    ASSERT_TRUE(world->settle([&] { return searching.isReady(); }));
  }
  LocationLatency latencyOf(const std::string& packageId) {
    std::optional<LocationLatency> found = page().exitByPackage(packageId);
    EXPECT_TRUE(found) << packageId;
    // An unknown package is recorded as a failure and yields an empty location, so the caller
    // never dereferences an empty optional.
    return found.value_or(LocationLatency{});
  }
  json::Json savedIntent() { return server->serviceApi().module<SplitRoutes>().savedIntent(server->serviceApi().state()); }
  void confirm() {
    // The dialog appears after openBest has dealt with the choice, and the page closes on the tap.
    // Once this returns, a split intent belonging to the choice has already been sent.
    ASSERT_TRUE(world->settle([&] { return world->shows("confirm-dialog-yes"); }));
    world->tester.tap(ui::find::byKey(key("confirm-dialog-yes")));
    ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }));
  }

  // Owned through a pointer so that TearDown can destroy it early and the test-drive test can
  // replace it with a page of another source.
  std::unique_ptr<ChangeLocationWorld> world;
  toolkit::async::Future<void> searching;
};

TEST_F(BestEntryTlsTest, TheSetupNamesTheOwnedPackagesTheSplitHomeAndTheRuleCountriesOfThePresets) {
  const BestLocationSetup setup = openSearch();
  // Amsterdam is owned through service 1001 as changed in SetUp, Frankfurt through service 1002,
  // which the route test sees as its exit.
  EXPECT_EQ(setup.ownedPackageIds, (std::set<std::string>{"301", "302"})) << "Amsterdam and Frankfurt are owned";
  ASSERT_TRUE(setup.homeCountry);
  EXPECT_EQ(setup.homeCountry->code, "nl");
  EXPECT_EQ(setup.homeCountry->name, "Netherlands");
  EXPECT_EQ(setup.ruleCountries, (std::vector<RuleCountry>{{.code = "AL", .name = "Albania"},
                                                           {.code = "AT", .name = "Austria"},
                                                           {.code = "US", .name = "United States"}}));
  ASSERT_TRUE(page().ruleCountries) << "kept for the page";
  EXPECT_TRUE(page().bestOpen);
  EXPECT_EQ(server->requestCount("GET", "/split-tunneling/presets"), 1u);

  closeWithoutChoice();
  EXPECT_FALSE(page().bestOpen);
  // The second opening uses the same page state, where the rule countries are kept, so the request
  // count below stays at 1.
  openSearch();
  EXPECT_EQ(server->requestCount("GET", "/split-tunneling/presets"), 1u) << "loaded once per page";
  closeWithoutChoice();
}

TEST_F(BestEntryTlsTest, AnOwnedLocationWithHomeDirectSavesTheIntentByItsServiceConfirmsAndCloses) {
  openSearch();
  best().onUseOwned(latencyOf("301"), true);
  confirm();
  EXPECT_EQ(world->closed.value(), std::optional<bool>(true));
  const json::Json intent = savedIntent();
  ASSERT_TRUE(intent.is_object());
  EXPECT_EQ(intent.value("home_direct", false), true);
  // The owned-package map turns package 301 into service 1001; the intent names the entry by
  // service or by package, not both.
  EXPECT_EQ(intent.value("entry_service_id", ""), "1001");
  EXPECT_FALSE(intent.contains("entry_package_id"));
}

TEST_F(BestEntryTlsTest, AnOwnedLocationWithoutHomeDirectSendsNoIntent) {
  openSearch();
  best().onUseOwned(latencyOf("301"), false);
  confirm();
  // Two separate checks: nothing was stored, and no request was sent that the backend might have
  // turned down.
  EXPECT_TRUE(savedIntent().is_null());
  EXPECT_EQ(server->requestCount("POST", "/split-tunneling/intent"), 0u);
}

TEST_F(BestEntryTlsTest, ANewLocationIsSelectedWithItsHomeDirectOrderAndTheControllerGoes) {
  openSearch();
  std::shared_ptr<BestLocationController> controller = best().controller;
  // Puts Frankfurt in the order plan beforehand, so that the empty list checked below proves the
  // choice cleared it.
  page().picks = {*page().findCity("de", {.cityId = "fra"})};
  best().onPickNew(latencyOf("304"), true);
  ASSERT_TRUE(world->settle([&] { return searching.isReady(); }));
  EXPECT_FALSE(bestShown());
  EXPECT_FALSE(page().bestOpen);
  ASSERT_TRUE(page().selectedCity);
  EXPECT_EQ(page().selectedCity->id, "par");
  EXPECT_TRUE(page().userChose);
  // Paris is not owned, so no service can be named yet; the home-direct wish waits with package
  // 304 until the order.
  EXPECT_EQ(page().pendingPairDirect, (PendingPairDirect{.homeDirect = true, .entryPackageId = "304"}));
  EXPECT_TRUE(page().picks.empty()) << "a single location clears the order plan";
  EXPECT_FALSE(page().plan);
  EXPECT_EQ(page().bestController, nullptr);
  EXPECT_TRUE(controller->disposed());
  EXPECT_FALSE(world->closed.isReady());
}

TEST_F(BestEntryTlsTest, ARouteSavesItsSplitIntentAndPlansTheLocationsToBuy) {
  openSearch();
  std::shared_ptr<BestLocationController> controller = best().controller;
  const LocationLatency entry = latencyOf("301");
  const LocationLatency frankfurt = latencyOf("302");
  const LocationLatency paris = latencyOf("304");
  // Mixes the cases: an owned entry, one owned and one unowned exit, and a custom exit that leads
  // back to the entry. Frankfurt is listed to buy although it is owned, and the plan follows that
  // list as given.
  best().onPair({.entry = entry,
                 .exits = {frankfurt, paris},
                 .homeDirect = true,
                 .customExits = {CustomExit{.countryCode = "US", .exit = paris}, CustomExit{.countryCode = "AT", .exit = entry}},
                 .toBuy = {frankfurt, paris}});
  ASSERT_TRUE(world->settle([&] { return searching.isReady(); }));
  const json::Json intent = savedIntent();
  ASSERT_TRUE(intent.is_object());
  EXPECT_EQ(intent.value("home_direct", false), true);
  EXPECT_EQ(intent.value("entry_service_id", ""), "1001") << "the owned entry goes by its service";
  EXPECT_FALSE(intent.contains("entry_package_id"));
  // The intent's single exit is the first of the route's exits, Frankfurt; Paris appears only in
  // the plan and in the US rule.
  EXPECT_EQ(intent.value("exit_service_id", ""), "1002") << "the owned exit goes by its service too";
  EXPECT_FALSE(intent.contains("exit_package_id"));
  ASSERT_TRUE(intent["rules"].is_array());
  ASSERT_EQ(intent["rules"].size(), 2u);
  // Rules keep the order of the custom exits, and each picks its own kind of id: Paris goes by
  // package 304, the entry by service 1001.
  EXPECT_EQ(intent["rules"][0].value("country", ""), "US");
  EXPECT_EQ(intent["rules"][0].value("exit_package_id", ""), "304");
  EXPECT_EQ(intent["rules"][1].value("country", ""), "AT");
  EXPECT_EQ(intent["rules"][1].value("exit_service_id", ""), "1001");

  ASSERT_EQ(page().picks.size(), 2u);
  // The picks follow the order of the buying list, and its first entry becomes the selected city,
  // hence "fra" below.
  EXPECT_EQ(page().picks[0].city.id, "fra");
  EXPECT_EQ(page().picks[1].city.id, "par");
  ASSERT_TRUE(page().plan);
  EXPECT_TRUE(page().plan->homeDirect);
  // The plan keeps the entry's package id, while the intent above named the same location by its
  // service.
  EXPECT_EQ(page().plan->ownedEntryPackageId, "301");
  EXPECT_EQ(page().plan->exits.size(), 2u);
  EXPECT_EQ(page().selectedCity->id, "fra");
  EXPECT_TRUE(page().userChose);
  EXPECT_EQ(page().bestController, controller) << "a route keeps the controller";
  EXPECT_FALSE(world->closed.isReady());
}

TEST_F(BestEntryTlsTest, ARouteWithNothingLeftToBuyIsConfirmedAndThePageCloses) {
  openSearch();
  // With nothing to buy there is no plan to show, so the page closes. The intent is still sent
  // although home-direct is off, unlike for a single owned location.
  best().onPair({.entry = latencyOf("301"), .exits = {}, .homeDirect = false, .customExits = {}, .toBuy = {}});
  confirm();
  EXPECT_EQ(world->closed.value(), std::optional<bool>(true));
  EXPECT_EQ(savedIntent().value("entry_service_id", ""), "1001");
}

TEST_F(BestEntryTlsTest, AFinishedControllerIsKeptBetweenOpeningsUntilAnotherActionAndGoesAtThePagesEnd) {
  rememberLatencies();
  openSearch();
  std::shared_ptr<BestLocationController> first = best().controller;
  measureOnPage();
  // Four is the whole catalogue, one remembered latency per package, so nothing had to be
  // measured.
  EXPECT_EQ(first->reused(), 4) << "every latency came from the cache";
  closeWithoutChoice();
  ASSERT_EQ(page().bestController, first);
  const std::optional<LocationLatency> kept = keptBest(page());
  ASSERT_TRUE(kept);
  // Amsterdam was remembered with 12 ms, the lowest of 12, 30, 35 and 48.
  EXPECT_EQ(kept->package.id, "301");

  openSearch();
  EXPECT_EQ(best().controller, first) << "shown again without measuring";
  EXPECT_EQ(first->phase(), BestLocationPhase::done);
  closeWithoutChoice();

  // A choice in the picker takes the action token: the next search measures afresh.
  const LocationPair paris = *page().findCity("fr", {.cityId = "par"});
  // Taking the action token is what makes the kept controller stale: the next opening disposes it
  // and creates another, which is still at its intro because nothing has started it.
  page().onPick(paris.country, paris.city);
  openSearch();
  std::shared_ptr<BestLocationController> second = best().controller;
  EXPECT_NE(second, first);
  EXPECT_TRUE(first->disposed());
  EXPECT_EQ(second->phase(), BestLocationPhase::intro);
  closeWithoutChoice();

  // The page's end disposes the controller.
  world->navigator().pop();
  // The best-location page is already closed, so this pop removed the change-location page itself.
  // The copied pointer still allows asking the controller afterwards.
  ASSERT_TRUE(world->settle([&] { return !world->isOpen(); }));
  EXPECT_TRUE(second->disposed());
}


// A test drive whose own best-location search applies a location.
class ApplyingNopaySource final : public NopayLocationSource {
 public:
  // Borrowed from the fake source so that the page has countries to load, which the test waits
  // for.
  std::vector<VpnCountry> countries() const override { return source.countries(); }
  std::optional<std::string> currentId() const override { return std::nullopt; }
  bool canFindBest() const override { return true; }
  std::optional<std::string> hint(const toolkit::l10n::Localizations&) const override { return std::nullopt; }
  toolkit::async::Task<bool> apply(std::string, toolkit::ui::BuildContext&) override { co_return true; }
  std::string failureMessage(const toolkit::l10n::Localizations&) const override { return "apply_failed"; }
  toolkit::async::Task<bool> openBestLocation(toolkit::ui::BuildContext&) override {
    // Counts the call and reports success at once without showing a page; true is the answer on
    // which the change-location page closes.
    ++opened;
    co_return true;
  }
  toolkit::ui::WidgetPtr latencyLabel(const VpnCountry&, const VpnCity*) const override { return nullptr; }
  LocationProbeFactory probeFactory() const override { return {}; }

  FakeNopaySource source;
  int opened = 0;
};

TEST_F(BestEntryTlsTest, TestDriveModeRunsItsOwnSearchAndClosesThePageWhenItApplied) {
  // Drops the ordinary page that SetUp opened before a second world is built.
  world.reset();
  world = std::make_unique<ChangeLocationWorld>();
  // The test shares ownership of the source, so the count can still be read after the page has
  // closed.
  auto source = std::make_shared<ApplyingNopaySource>();
  world->open(ChangeLocationPage::create({.nopaySource = source}));
  ASSERT_TRUE(world->settle([&] { return !world->page().countries.empty(); }));
  searching = openBest(page()).future();
  // Waits for both ends: the search has to finish and the page has to close without a tap on a
  // confirmation.
  ASSERT_TRUE(world->settle([&] { return searching.isReady() && world->closed.isReady(); }));
  EXPECT_EQ(source->opened, 1);
  EXPECT_FALSE(bestShown()) << "not the catalogue's best-location page";
  EXPECT_EQ(world->closed.value(), std::optional<bool>(true));
}

}  // namespace
}  // namespace korvel::app
