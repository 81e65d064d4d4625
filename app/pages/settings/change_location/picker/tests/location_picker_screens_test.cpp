// How the location picker looks, in every screen look: the countries with their latencies
// (good, middling, slow, old, unreachable), the best-location card with a kept result and the
// selection block; and a search for cities.
//
//   test_output/screens/location_picker_<look>.png, location_picker_search_<look>.png

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/picker/tests/scripted_probe.h"
#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace cat = test_catalogue;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Renders the picker once per screen look and saves two pictures of it: the country list, and the
// list after a query is typed. A fixed catalogue is measured through a scripted probe, which fills
// the static latency cache that the rows' labels are drawn from. Cache, refresher, vantage sources
// and preferences are shared static state, so the fixture sets them up and takes them down, and
// the cache and refresher are cleared again for each look. Measuring has to come before the picker
// is shown, and both run on the same look's tester.
VpnCountry named(VpnCountry country, const std::string& russian) {
  country.names.push_back(VpnNameModel{"ru", russian});
  return country;
}

// Germany and the United States have two cities each, the others one. The marked rows stand among
// plain ones: the Netherlands recommended, Finland with ruReach "ok", Turkey with ruWarning.
std::vector<VpnCountry> catalogue() {
  VpnCountry de = named(cat::country("de", "Germany", {cat::package("11", "fra-1", "Frankfurt"), cat::package("12", "ber-1", "Berlin")}),
                        "Германия");
  VpnCountry nl = named(cat::country("nl", "Netherlands", {cat::package("21", "ams-1", "Amsterdam")}), "Нидерланды");
  nl.recommended = true;
  VpnCountry fi = named(cat::country("fi", "Finland", {cat::package("31", "hel-1", "Helsinki")}), "Финляндия");
  fi.ruReach = "ok";
  VpnCountry tr = named(cat::country("tr", "Turkey", {cat::package("41", "ist-1", "Istanbul")}), "Турция");
  tr.ruWarning = true;
  VpnCountry us = named(cat::country("us", "United States", {cat::package("51", "nyc-1", "New York"),
                                                             cat::package("52", "lax-1", "Los Angeles")}),
                        "США");
  VpnCountry jp = named(cat::country("jp", "Japan", {cat::package("61", "tyo-1", "Tokyo")}), "Япония");
  VpnCountry pl = named(cat::country("pl", "Poland", {cat::package("71", "waw-1", "Warsaw")}), "Польша");
  VpnCountry es = named(cat::country("es", "Spain", {cat::package("81", "mad-1", "Madrid")}), "Испания");
  return {de, nl, fi, tr, us, jp, pl, es};
}

class LocationPickerScreensTest : public ::testing::Test {
 protected:
  // Preferences are kept in memory, and the vantage sources give the same answers on every call,
  // so the vantage does not change between measuring and drawing.
  LocationPickerScreensTest() {
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>("eth0=10.0.0.2")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
  }
  ~LocationPickerScreensTest() override {
    RttVantage::setSources({});
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }

  // The latencies the rows show: Frankfurt 23 ms, Amsterdam 31, Helsinki 58, Istanbul 95,
  // New York 140, Los Angeles 182, Tokyo 240; Warsaw measured 12 minutes ago (an age line);
  // Madrid unreachable.
  void measure(AppScreen& screen, const std::vector<VpnCountry>& countries) {
    // Each look has a new tester with its own executor, while the cache and the refresher are
    // static and would carry the previous look's values into this one.
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    testing::ScriptedProbe probe(screen.tester().executor());
    probe.answers = {{"fra-1", {23ms}},  {"ber-1", {27ms}},  {"ams-1", {31ms}},  {"hel-1", {58ms}},
                     {"ist-1", {95ms}},  {"nyc-1", {140ms}}, {"lax-1", {182ms}}, {"tyo-1", {240ms}},
                     {"waw-1", {44ms}},  {"mad-1", {std::nullopt}}};
    // The probe lives on the stack, so the shared_ptr gets a deleter that does nothing. The
    // refresh must therefore end before this function returns.
    auto shared = std::shared_ptr<LocationProbe>(&probe, [](LocationProbe*) {});
    async::Task<int> t = PickerRttRefresher::refresh(countries, {}, shared);
    // The refresh moves on only while the tester's executor is advanced, here by at most one
    // simulated minute.
    screen.tester().executor().advanceUntil([&] { return t.future().isReady(); }, 1min);
    ASSERT_TRUE(t.future().isReady());
    // Warsaw's value is twelve minutes old by now.
    screen.tester().pump(12min);
    // The pump aged every sample, so these are recorded again with the value they already have,
    // which renews only their time: fra-1 stays at 23 ms but counts as new. ber-1, waw-1 and mad-1
    // are not in the list and keep their old time.
    for (const char* fresh : {"fra-1", "ber-1", "ams-1", "hel-1", "ist-1", "nyc-1", "lax-1", "tyo-1"}) {
      LocationRttCache::record(fresh, LocationRttCache::of(fresh)->ms, LocationRttCache::kSourcePicker);
    }
  }

  ui::WidgetPtr picker(const std::vector<VpnCountry>& countries) {
    // Agrees with what measure() recorded: the first package of the first country is fra-1,
    // Frankfurt, at 23 ms.
    LocationLatency best{.country = countries[0], .package = countries[0].packages[0], .rtt = 23ms};
    return ui::SafeArea::create(
        {.child = ui::Padding::create(
             {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
              .child = LocationPicker::create({.countries = std::make_shared<const std::vector<VpnCountry>>(countries),
                                               .selectedCountryId = "us",
                                               .selectedCityId = "new york",
                                               .onPick = [](const VpnCountry&, const VpnCity&) {},
                                               .onFindBest = [] {},
                                               .bestResult = best,
                                               .latencyLabel = &LocationRttLabel::forLocation})})});
  }
};

TEST_F(LocationPickerScreensTest, CountriesWithLatenciesAndASearch) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::vector<VpnCountry> countries = catalogue();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    measure(screen, countries);
    screen.show(picker(countries));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("location_picker");

    // Amsterdam, for one, begins with this letter, so the second picture shows results and not the
    // empty state.
    screen.tester().enterText(ui::find::byType<ui::TextField>(), "a");
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("location_picker_search");
    screen.expectCleanAssets();
    // Takes the picker out of the tree while this look's screen and tester still exist.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
