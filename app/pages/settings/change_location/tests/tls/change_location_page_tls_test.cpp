// The change-location page against the local HTTPS backend over real TLS, in the widget
// tester: where each mode takes its catalogue from (the cached full list at once and the
// fresh one after it, the service's available locations, the shared seats, the test drive's
// own options without any call), the default and the measured selection, a failed fetch, the
// follow-up actions after the next frame, a page left while it loads, and the connectivity
// picture over an empty catalogue.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/main/app_images.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;

// The tests count requests to this path to tell a list served from memory from a fetched one.
constexpr const char* kFullList = "/packages/full-list";

// Gives each test a signed-in backend with the same three-country catalogue and an open-ready page
// world. The catalogue memory, the measured round trips and the refresher are shared by the whole
// process, so they are cleared on both sides of a test; otherwise the result would depend on which
// test ran before.
class ChangeLocationPageTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The flag is known only after the base set-up. When it is off, neither the backend nor the
    // world is touched, and TearDown checks the same flag.
    if (!active) return;
    catalogueRoutes().setCatalogue(catalogue());
    // A list left by an earlier test would let the page skip its loading line, and old round trips
    // would change which city is selected by default.
    forgetCachedFullPackageListForTesting();
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    // An unknown network: measurements carry no vantage, so cached rows count as they are.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return toolkit::async::makeReadyFuture(std::vector<std::string>()); }});
    // The old world is destroyed first on purpose: a plain assignment would build the new one
    // while the old one still stands.
    world.reset();
    world = std::make_unique<ChangeLocationWorld>();
  }
  void TearDown() override {
    if (active) {
      // The page goes before the sources and caches it works with are reset, and before the base
      // class tears down its own part.
      world.reset();
      RttVantage::setSources({});
      LocationRttCache::reset();
      PickerRttRefresher::resetForTest();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  CatalogueRoutes& catalogueRoutes() { return server->serviceApi().module<CatalogueRoutes>(); }
  // An empty catalogue never counts as loaded, so a test that expects a failed fetch has to wait
  // for the page's error instead. isOpen() is asked first, before page() is used.
  bool loaded() { return world->isOpen() && !world->page().loading && !world->page().countries.empty(); }
  // No selection is reported as nullopt, which keeps it apart from a city with an empty id.
  std::optional<std::string> selectedCity() {
    return world->page().selectedCity ? std::optional<std::string>(world->page().selectedCity->id) : std::nullopt;
  }
  // Fills the catalogue memory as an earlier screen's fetch does.
  void fetchCatalogueFirst() {
    // The task is held in a local while settle() drives the loop until it is done. The fetch adds
    // one to the request count, which the tests that call this allow for.
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> fetching = getFullPackageList();
    ASSERT_TRUE(world->settle([&] { return fetching.future().isReady(); }));
    ASSERT_TRUE(fetching.future().value().isSuccess());
  }

  std::unique_ptr<ChangeLocationWorld> world;
};

TEST_F(ChangeLocationPageTlsTest, NewOrderShowsARecentCatalogueAtOnceAndTheFreshOneAfterIt) {
  fetchCatalogueFirst();
  ASSERT_EQ(server->requestCount("GET", kFullList), 1u);
  world->open(ChangeLocationPage::create({}));
  // Checked straight after opening, with no settling between, so the list can only have come from
  // memory.
  EXPECT_FALSE(world->page().loading) << "no loading line over a list fetched within 120 s";
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kLoading));
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kPicker));
  // The default is chosen from the cached list as well; it does not wait for the fresh one.
  EXPECT_EQ(selectedCity(), "ber") << "the recommended country's default city";

  // The fresh list replaces the cached one when it arrives.
  catalogueRoutes().setCatalogue(json::Json::array(
      {country("fi", "FI", "Finland", json::Json::array({package("305", "hel", "Helsinki", "hel-1")}))}));
  // The task itself is let go and the page is watched instead. The backend now offers one country
  // where the cached list had three, so a size of 1 shows that the new list was taken.
  world->page().loadPackages().ignore();
  ASSERT_TRUE(world->settle([&] { return world->page().countries.size() == 1; }));
  // Three requests in all: the earlier screen's, the one sent on opening behind the cached list,
  // and the explicit load just above.
  EXPECT_EQ(server->requestCount("GET", kFullList), 3u);
  EXPECT_EQ(world->page().countries.front().id, "fi");
}

TEST_F(ChangeLocationPageTlsTest, NewOrderWithoutARecentCatalogueShowsTheLoadingLineUntilTheFetchArrives) {
  // Holds the answer back long enough for the loading state to be checked before the list arrives.
  server->setFault("GET", kFullList, {.delay = 300ms});
  world->open(ChangeLocationPage::create({}));
  EXPECT_TRUE(world->page().loading);
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kLoading));
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kMainButton)) << "no main button while loading";
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kLoading));
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kMainButton));
  EXPECT_EQ(selectedCity(), "ber");
  // Without a cached list, opening still costs one fetch and no more.
  EXPECT_EQ(server->requestCount("GET", kFullList), 1u);
}

TEST_F(ChangeLocationPageTlsTest, TheDefaultIsTheFirstRecommendedCountryWithADefaultCityOrNothing) {
  // Only a recommended country can give the default. That is stricter than the first orderable
  // location, which falls back to a country that is not recommended: here France without the mark
  // leaves nothing selected.
  struct Case {
    const char* name;
    json::Json countries;
    std::optional<std::string> city;
  } cases[] = {
      {"recommended with a default city", catalogue(), "ber"},
      {"a recommended country without a priced package is passed over",
       json::Json::array({country("es", "ES", "Spain", json::Json::array({[] {
                                    // Madrid keeps its package but loses its prices, so Spain,
                                    // although recommended and listed first, has no default city
                                    // and the choice passes to Paris.
                                    json::Json p = package("306", "mad", "Madrid", "mad-1");
                                    p["pricing"] = json::Json::array();
                                    return p;
                                  }()}),
                                  true),
                          country("fr", "FR", "France", json::Json::array({package("304", "par", "Paris", "par-1")}), true)}),
       "par"},
      {"nothing recommended", json::Json::array({country("fr", "FR", "France",
                                                         json::Json::array({package("304", "par", "Paris", "par-1")}))}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    catalogueRoutes().setCatalogue(c.countries);
    // The list of the previous case would otherwise be shown at once, and loaded() would hold
    // before this case's catalogue arrived.
    forgetCachedFullPackageListForTesting();
    world.reset();
    world = std::make_unique<ChangeLocationWorld>();
    world->open(ChangeLocationPage::create({}));
    ASSERT_TRUE(world->settle([&] { return loaded(); })) << c.name;
    EXPECT_EQ(selectedCity(), c.city) << c.name;
  }
}

TEST_F(ChangeLocationPageTlsTest, ChangeLocationModeLoadsTheServicesAvailableLocationsWithItsLoadingLine) {
  // Fills the memory on purpose: the loading line below then shows that a move does not use the
  // cached list even when there is one.
  fetchCatalogueFirst();
  server->setFault("GET", "/services/1001/available-locations", {.delay = 300ms});
  // An id and a flag are enough here; the id decides which path the locations are fetched from.
  ActiveServicePtr service = ActiveService::fromJson(json::parse(R"({"id":"1001","flag":"NL"})").value());
  world->open(ChangeLocationPage::create({.service = service}));
  EXPECT_TRUE(world->page().loading) << "no cached fast path for a move";
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kLoading));
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  EXPECT_EQ(server->requestCount("GET", "/services/1001/available-locations"), 1u);
  // The count stays where fetchCatalogueFirst() left it, so opening the page for a service did not
  // ask for the full list.
  EXPECT_EQ(server->requestCount("GET", kFullList), 1u) << "only the earlier screen's fetch";
  EXPECT_FALSE(world->page().selectedCity) << "no default selection in change-location mode";
  EXPECT_EQ(world->page().countries.size(), 3u);
}

TEST_F(ChangeLocationPageTlsTest, SharedSlotModeKeepsOnlyLocationsSoldAsSharedSeats) {
  json::Json list = catalogue();
  // Only France's first package gets an available shared seat. The Netherlands and Germany have no
  // such offer and drop out, which leaves one country of three.
  list[2]["packages"][0]["pricing"][0]["shared_vpn"] = json::Json{{"price", "2.00"}, {"currency", "USD"}, {"available", true}};
  catalogueRoutes().setCatalogue(list);
  world->open(ChangeLocationPage::create({.sharedSlotOnly = true}));
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  ASSERT_EQ(world->page().countries.size(), 1u);
  EXPECT_EQ(world->page().countries.front().id, "fr");
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kSharedSlotHint));
}

TEST_F(ChangeLocationPageTlsTest, TestDriveModeMakesNoCallAndSelectsTheOptionInUse) {
  // Runs once with package 302 in use and once with none in use.
  for (const std::optional<std::string>& inUse : {std::optional<std::string>("302"), std::optional<std::string>()}) {
    auto source = std::make_shared<FakeNopaySource>();
    source->inUse = inUse;
    world.reset();
    world = std::make_unique<ChangeLocationWorld>();
    // The server and its counter live through both runs, so the count is compared with its value
    // just before opening.
    const std::size_t before = server->requestCount("GET", kFullList);
    world->open(ChangeLocationPage::create({.nopaySource = source}));
    ASSERT_TRUE(world->settle([&] { return loaded(); }));
    EXPECT_EQ(server->requestCount("GET", kFullList), before);
    // Package 302 is Frankfurt's. With nothing in use the page selects nothing, not even the
    // recommended country's city.
    EXPECT_EQ(selectedCity(), inUse ? std::optional<std::string>("fra") : std::nullopt);
    EXPECT_TRUE(world->shows(ChangeLocationKeys::kNopayHint));
    // The switch is tried only in the run that has a selection to apply.
    if (!inUse) continue;
    // The main button switches the exit and the page closes with true.
    world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kMainButton)));
    ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }));
    EXPECT_EQ(world->closed.value(), true);
    // Applied exactly once, and also when the selected option is the one already in use.
    EXPECT_EQ(source->applied, std::vector<std::string>{"302"});
  }
}

TEST_F(ChangeLocationPageTlsTest, AFailedFirstFetchShowsTheErrorWithRetryAndAFailedRefreshKeepsTheList) {
  server->setFault("GET", kFullList, {.status = 503});
  world->open(ChangeLocationPage::create({}));
  // Waits for the error, because loaded() cannot become true while the list is empty.
  ASSERT_TRUE(world->settle([&] { return world->page().error.has_value(); }));
  EXPECT_TRUE(world->page().countries.empty());
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kError));
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kRetry)) << "nothing to show: the retry button";
  // Unlike during loading, the main button is back once the fetch has failed.
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kMainButton));

  // The fault answers every request until it is cleared, so this has to come before the tap on
  // retry.
  server->clearFaults();
  world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kRetry)));
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  EXPECT_FALSE(world->page().error);
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kRetry));

  // A refresh that fails keeps the catalogue and the selection, shows the error, no retry.
  server->setFault("GET", kFullList, {.status = 503});
  world->page().loadPackages().ignore();
  // The error was seen to be empty after the retry, so this wait cannot end on the old one; it
  // ends once the refresh has failed and loading is over.
  ASSERT_TRUE(world->settle([&] { return world->page().error.has_value() && !world->page().loading; }));
  EXPECT_EQ(world->page().countries.size(), 3u);
  EXPECT_EQ(selectedCity(), "ber");
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kError));
  // Retry belongs to an empty page only; here the old list is still usable.
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kRetry));
}

TEST_F(ChangeLocationPageTlsTest, AnEmptyCatalogueShowsTheConnectivityPictureOnlyOnATallEnoughWindow) {
  struct Window {
    const char* what;
    double height;
    double keyboard;
    bool picture;
  };
  // Lets the picture's asset be found in the source tree, since the test looks at the real image
  // and its size.
  installAppImages(world->tester.binding(), korvel::testing::sourceRoot() / "app" / "assets");
  server->setFault("GET", kFullList, {.status = 503});
  world->open(ChangeLocationPage::create({}));
  ASSERT_TRUE(world->settle([&] { return world->page().error.has_value(); }));
  ASSERT_TRUE(world->page().countries.empty());
  // Kept so that the original window can be put back after the loop.
  const ui::MediaQueryData tall = world->tester.view().mediaQueryData();
  // The height that counts is what the keyboard leaves: 720 - 71 = 649 hides the picture, while
  // 650 without a keyboard shows it. The limit therefore lies just under 650, and a window of 640
  // is too low by itself.
  for (const Window& window : {Window{"720 high", 720, 0, true}, Window{"650 high", 650, 0, true},
                               Window{"640 high", 640, 0, false}, Window{"720 with a keyboard of 71", 720, 71, false}}) {
    SCOPED_TRACE(window.what);
    ui::MediaQueryData data = tall;
    data.size = {400, window.height};
    // The keyboard is given as a bottom inset and the size stays at the full height, as a real
    // window reports it.
    data.viewInsets = ui::EdgeInsets::only({.bottom = window.keyboard});
    world->tester.view().setMediaQueryData(data);
    world->tester.pump();
    const ui::Finder picture = ui::find::byKey(key(ChangeLocationKeys::kConnectivity));
    ASSERT_EQ(picture.count() > 0, window.picture);
    // The image can be examined only where it is shown.
    if (!window.picture) continue;
    const auto image = std::dynamic_pointer_cast<const ui::AssetImage>(world->tester.widget<ui::Image>(picture).props.image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "assets/images/buttons/server_settings/connectivity.png");
    EXPECT_EQ(world->tester.getSize(picture), ui::Size(92, 92));
  }
  // With a catalogue the picker takes the place.
  world->tester.view().setMediaQueryData(tall);
  // The window is at its original size again, so the picture's absence at the end comes from the
  // catalogue and not from the height.
  server->clearFaults();
  world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kRetry)));
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  EXPECT_FALSE(world->shows(ChangeLocationKeys::kConnectivity));
}

TEST_F(ChangeLocationPageTlsTest, AFollowUpRunsOnceAfterTheNextFrameAndNeverAgainOnReload) {
  world->open(ChangeLocationPage::create({.preselectPackageId = "304"}));
  // Loading ends before the follow-up is handled, which waits for the next frame, so both
  // conditions are needed.
  ASSERT_TRUE(world->settle([&] { return loaded() && world->page().preselectHandled; }));
  // Package 304 is in Paris, and it takes precedence over the recommended Berlin.
  EXPECT_EQ(selectedCity(), "par") << "the preselected package's city";
  // The new-order flow opens its page (after the slots it waits for).
  ASSERT_TRUE(world->settle([&] { return world->navigator().history().size() > 2; }));
  // Two entries are the route below and this page, so a third means that the flow has opened. The
  // count is kept to compare after the reload.
  const std::size_t routes = world->navigator().history().size();
  // A second load decides nothing again.
  world->page().loadPackages().ignore();
  ASSERT_TRUE(world->settle([&] { return !world->page().loading; }));
  // The same preselected package is still in the page's props, so a follow-up that ran on each
  // load would add a route here.
  EXPECT_EQ(world->navigator().history().size(), routes);
}

TEST_F(ChangeLocationPageTlsTest, LeavingWhileLoadingChangesNothingAndStartsNoFollowUp) {
  // The delay leaves time to close the page while its request is still out.
  server->setFault("GET", kFullList, {.delay = 400ms});
  world->open(ChangeLocationPage::create({.preselectPackageId = "304"}));
  ChangeLocationState& page = world->page();
  // Holds the state beyond the life of its page, so that its fields can still be read after the
  // pop.
  std::shared_ptr<ChangeLocationState> kept = page.self();
  // Makes sure that the page is really left in the middle of a load; after a finished one the
  // checks below would say nothing.
  ASSERT_TRUE(kept->loading);
  world->navigator().pop();
  ASSERT_TRUE(world->settle([&] { return world->closed.isReady() && !world->isOpen(); }));
  EXPECT_EQ(world->closed.value(), std::nullopt) << "left without a value";
  // Whatever the backend answers after the page is gone, nothing takes it (the request frame
  // drops a load that is no longer current, sent or not).
  world->settle([] { return false; }, 1200ms);
  // One request or none is right, depending on whether the load had been sent before the page was
  // left.
  EXPECT_LE(server->requestCount("GET", kFullList), 1u);
  // These fields are what a finished load fills in, so they show that the late answer was dropped.
  EXPECT_TRUE(kept->countries.empty());
  EXPECT_FALSE(kept->selectedCity);
  EXPECT_FALSE(kept->preselectHandled);
  // Only the route below the page remains.
  EXPECT_EQ(world->navigator().history().size(), 1u) << "no flow was started";
}

TEST_F(ChangeLocationPageTlsTest, TheMeasuredDefaultTakesTheFastestFreshCityAbroad) {
  json::Json list = catalogue();
  // Frankfurt and Paris can be measured; Amsterdam cannot (no probe address).
  list[1]["packages"][0]["probe_url"] = "https://127.0.0.1:9/probe";
  list[2]["packages"][0]["probe_url"] = "https://127.0.0.1:9/probe";
  catalogueRoutes().setCatalogue(list);
  // Amsterdam answered fastest, eleven minutes ago; Frankfurt and Paris two minutes ago.
  LocationRttCache::record("ams-1", 20, LocationRttCache::kSourcePicker);
  // Moves the tester's clock instead of waiting. Amsterdam's row ends up 9 + 2 = 11 minutes old,
  // and the two recorded after this step 2 minutes old.
  world->tester.pump(9min);
  LocationRttCache::record("fra-1", 90, LocationRttCache::kSourcePicker);
  LocationRttCache::record("par-1", 70, LocationRttCache::kSourcePicker);
  world->tester.pump(2min);

  world->open(ChangeLocationPage::create({}));
  ASSERT_TRUE(world->settle([&] { return loaded(); }));
  // Paris with 70 beats Frankfurt with 90. Amsterdam's 20 is left out, and the recommended Berlin,
  // the default without measurements, is not taken either.
  EXPECT_EQ(selectedCity(), "par") << "the fastest fresh city abroad, not the stale one";
  // A default set by the page is not a choice by the user, which is what lets it move in the next
  // step.
  EXPECT_FALSE(world->page().userChose);

  // A new measurement moves the default while the user has not chosen ...
  LocationRttCache::record("fra-1", 30, LocationRttCache::kSourcePicker);
  // The page takes up the new measurement with this frame: Frankfurt's 30 now beats Paris's 70.
  world->tester.pump();
  EXPECT_EQ(selectedCity(), "fra");
  // ... and never after a choice.
  const VpnCountry france = world->page().countries[2];
  // The country is a copy, so the choice does not refer into the page's own list while the page
  // handles it.
  world->page().onPick(france, france.cities().front());
  // Frankfurt's 10 would win clearly over Paris's 70, so if Paris stays selected it is because of
  // the user's choice.
  LocationRttCache::record("fra-1", 10, LocationRttCache::kSourcePicker);
  world->tester.pump();
  EXPECT_EQ(selectedCity(), "par");
  EXPECT_TRUE(world->page().userChose);
}

}  // namespace
}  // namespace korvel::app
