// Screenshots of the pair view (a route with an owned entry, more exits with one picked, and
// a custom exit) and of its pick sheet, in English and Arabic at both pixel ratios.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/pair/pair_view.h"
#include "app/features/best_location/pair/tests/pair_view_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace pair_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Measures six named countries through a scripted probe in virtual time, shows the result in a
// PairHost and takes two pictures per look: the pair view, then the sheet opened from its exit.
// Each look has its own screen, probe and controller, but preferences, latency cache and vantage
// sources are static state, set up once for the whole loop over the looks. Within a look the run
// has to be done before the host is built, and the host has to be gone before the controller is
// disposed.
std::vector<VpnCountry> namedCatalogue() {
  std::vector<VpnCountry> countries;
  auto add = [&](const std::string& id, const std::string& name, const std::string& packageId, const std::string& city) {
    VpnCountry c = pair_samples::country(id, false, name);
    c.packages.push_back(pair_samples::package(packageId, city));
    c.defaultPackageId = packageId;
    countries.push_back(std::move(c));
  };
  add("de", "Germany", "fra", "Frankfurt");
  add("nl", "Netherlands", "ams", "Amsterdam");
  add("fi", "Finland", "hel", "Helsinki");
  add("fr", "France", "par", "Paris");
  add("pl", "Poland", "waw", "Warsaw");
  add("se", "Sweden", "sto", "Stockholm");
  return countries;
}

class PairScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::setStorage(nullptr);
    LocationRttCache::reset();
    // Fixed answers replace the machine's own network state, so the pictures do not depend on
    // where the test runs.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>("eth0")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return toolkit::async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
  }
  void TearDown() override {
    RttVantage::setSources({});
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }

  void shoot(const ScreenLook& look) {
    AppScreen screen(look, {400, 1320});
    auto probe = std::make_shared<LatencyScript>();
    // "sto" is left out on purpose of the script, so Stockholm gets no answer while the other five
    // do.
    probe->ms = {{"fra", 18}, {"ams", 27}, {"hel", 44}, {"par", 71}, {"waw", 96}};
    auto controller = std::make_shared<BestLocationController>(
        namedCatalogue(),
        std::make_shared<HttpsDownloadProbe>(
            HttpsDownloadProbeArgs{.accountScope = captureAccountRequestScope(MyApiAccountClient::instance())}),
        probe, BestLocationControllerArgs{.clientCountryId = "de"});
    controller->setMode(BestLocationMode::entryAndExit);
    toolkit::async::Future<void> run = controller->start();
    // At most 100 steps of 100 ms, which is 10 seconds of virtual time; a run that never ends then
    // fails the phase check instead of hanging the test.
    for (int i = 0; i < 100 && !run.isReady(); ++i) screen.tester().pump(std::chrono::milliseconds(100));
    ASSERT_EQ(controller->phase(), BestLocationPhase::done);
    // The first row is complete and gives a custom exit; the second has no country yet and shows
    // an unfinished row. Both are added before the host exists, so no rebuild is needed.
    controller->customExitRows().push_back({.id = 1, .countryCode = "US", .exitPackageId = "par"});
    controller->customExitRows().push_back({.id = 2, .countryCode = std::nullopt, .exitPackageId = "ams"});

    // The owned "fra" is also the fastest at 18 ms and becomes the entry. "ams" with 27 ms is then
    // the main exit, and Helsinki, Paris and Warsaw are the further ones.
    screen.show(PairHost::create({.controller = controller,
                                  .args = {.setup = {.ownedPackageIds = {"fra"},
                                                     .ruleCountries = {{.code = "AT", .name = "Austria"},
                                                                       {.code = "US", .name = "United States"}}},
                                           .home = DirectCountry{.code = "de", .name = "Germany"}},
                                  .record = std::make_shared<HostRecord>()}));
    screen.tester().pumpAndSettle();
    // Writing to the set does not redraw anything; the empty setState on the next line asks for
    // the rebuild that shows Helsinki as picked.
    screen.tester().state<PairHostState>(ui::find::byType<PairHost>()).picked.insert("loc-hel");
    screen.tester().state<PairHostState>(ui::find::byType<PairHost>()).setState([] {});
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("best_location_pair");
    EXPECT_EQ(ui::find::byKey(key(PairView::kTakeKey)).count(), 1);

    // The key ends in the translated word for the exit, so it has to be built from the texts of
    // this look.
    screen.tester().tap(ui::find::byKey(key("best-location-change-" + screen.texts()->tr("best_location_exit"))));
    screen.tester().pumpAndSettle();
    ASSERT_GT(ui::find::byKey(key("best-location-pick-ams")).count(), 0);
    screen.waitForImages();
    screen.screenshot("best_location_pick_sheet");
    screen.expectCleanAssets();
    // Replacing the tree removes the host and the open sheet first, so no widget still uses the
    // controller when it is disposed.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    controller->dispose();
    screen.tester().idle();
  }
};

TEST_F(PairScreensTest, PairModeAndItsPickSheetInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Adds the look's name to a failure inside shoot, which otherwise would not tell which round
    // of the loop it came from.
    SCOPED_TRACE(look.name());
    shoot(look);
  }
}

}  // namespace
}  // namespace korvel::app
