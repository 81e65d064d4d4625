// Screenshots of the location split page, section after section (the body scrolled a screen
// at a time), in every look: a full split (rules of every kind, a missing exit, an exit that
// is down, the custom preset library, a choose-required error in the footer) and a new split
// (no rules: the application routing section, the empty state and the quick presets).

#include <gtest/gtest.h>

#include <string>

#include "app/pages/settings/location_split/view/location_split_keys.h"
#include "app/pages/settings/location_split/view/tests/location_split_page_fixture.h"

namespace korvel::app {
namespace {

using location_split_testing::LocationSplitPageFixture;
using location_split_testing::PageSetup;
using location_split_testing::presetOf;
using location_split_testing::serviceOf;
using screen_testing::ScreenLook;

constexpr const char* kFullSplit = R"({"entry_service_id":"101","others":"101",
  "presets":[{"id":"custom:1","name":"Work intranet","domains":["intranet.example","wiki.example"],
              "networks":["10.0.0.0/8"]},
             {"id":"custom:2","name":"Ads","domains":["ads.example"]}],
  "rules":[{"preset_id":"custom:1","destination":"direct"},{"preset_id":"country:DE","destination":"103"},
           {"preset_id":"custom:2","destination":"block"},{"preset_id":"country:FR","destination":"999"}]})";

ActiveServiceList screenServices() {
  return {serviceOf(R"({"id":"101","location":"Amsterdam, NL","flag":"nl"})"),
          serviceOf(R"({"id":"102","location":"Moscow, RU","flag":"ru"})"),
          serviceOf(R"({"id":"103","location":"Berlin, DE","flag":"de",
                        "split_exit":{"state":"down","entry":"101","via":"101"}})"),
          serviceOf(R"({"id":"104","location":"Paris, FR","flag":"fr","access":"guest","vpn_tier":"shared"})")};
}

std::vector<TrafficPreset> screenLibrary() {
  return {presetOf(R"({"id":"country:DE","name":"Germany","names":{"ar":"ألمانيا"},"network_count":120})"),
          presetOf(R"({"id":"country:FR","name":"France","names":{"ar":"فرنسا"},"network_count":90})"),
          presetOf(R"({"id":"country:IT","name":"Italy","names":{"ar":"إيطاليا"},"network_count":70})")};
}

// Every screen of the body from its top to its end, then the whole page's look is checked.
void shootSections(LocationSplitPageFixture& page, const std::string& name) {
  page.screen().waitForImages();
  const toolkit::ui::Finder scroll = location_split_testing::find::byKey(location_split_testing::keyed(location_split_keys::kScroll));
  toolkit::ui::ScrollPosition& position =
      page.tester()
          .state<toolkit::ui::ScrollableState>(
              location_split_testing::find::descendant(scroll, location_split_testing::find::byType<toolkit::ui::Scrollable>()))
          .position();
  const double step = std::max(200.0, position.viewportDimension() - 80);
  int part = 1;
  for (double at = 0;; at += step) {
    page.scrollTo(at);
    page.screen().waitForImages();
    page.screen().screenshot(name + "_" + std::to_string(part++));
    if (at >= position.maxScrollExtent()) break;
  }
}

TEST(LocationSplitScreensTest, AFullSplit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    LocationSplitPageFixture page({.config = kFullSplit,
                                   .services = screenServices(),
                                   .presetLibrary = screenLibrary(),
                                   .settingsServiceId = "101",
                                   .language = look.language,
                                   .devicePixelRatio = look.devicePixelRatio});
    page.state().setError(page.state().text(LocationSplitPageState::kChooseRequiredKey),
                          LocationSplitPageState::kChooseRequiredKey);
    page.state().rebuild([&] { page.state().c.rules.push_back({.destination = "", .presetId = "country:IT"}); });
    page.settle();
    shootSections(page, "location_split_page");
    page.screen().expectCleanAssets();
  }
}

TEST(LocationSplitScreensTest, ANewSplit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"direct"})",
                                   .savedEntryServiceId = "",
                                   .services = screenServices(),
                                   .language = look.language,
                                   .devicePixelRatio = look.devicePixelRatio});
    shootSections(page, "location_split_page_new");
    page.screen().expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
