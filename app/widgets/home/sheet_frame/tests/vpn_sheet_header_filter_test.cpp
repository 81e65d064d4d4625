// The compact source filter in the services sheet's header row, drawn the way the program
// draws it (test_output/screens/vpn_sheet_header_filter_<look>.png): on a short sheet the row
// carries it next to the selected service and a pick reaches the owner; on a tall one the
// list's full filter stands in the collapsed block and the row stays plain.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/home/sheet/vpn_source_filter.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace screen_testing;
using sheet_testing::service;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class VpnSheetHeaderFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // The sheet of a personal and a shared-tier service, the personal one selected.
  void show(AppScreen& screen, double height) {
    auto data = std::make_shared<VpnSheetData>();
    data->services = {service({{"id", "p1"}, {"location", "Berlin"}, {"paid_until", "2100-01-01"}}),
                      service({{"id", "s1"}, {"location", "Helsinki"}, {"vpn_tier", "shared"}, {"paid_until", "2100-01-01"}})};
    data->listServices = data->services;
    data->selectedId = "p1";
    data->headerFilter = VpnSourceFilter::create(
        {.services = data->services, .onChanged = [this](const std::string& k) { picked.push_back(k); }, .compact = true});
    data->listHeader = {VpnSourceFilter::create({.services = data->services, .sheetStyle = true})};
    screen.show(ui::Align::create(
        {.alignment = ui::Alignment::bottomCenter,
         .child = VpnSheet::create({.data = data, .controller = controller, .minSize = 0.45, .maxSize = 0.9, .viewportHeight = height})}));
    screen.tester().pumpAndSettle();
  }
  static ui::Finder headerFilter() {
    return find::descendant(find::byKey(key("vpn-sheet-a-handle")), find::byKey(key(VpnSourceFilter::kKey)));
  }

  std::shared_ptr<ui::DraggableScrollableController> controller = std::make_shared<ui::DraggableScrollableController>();
  std::vector<std::string> picked;
};

TEST_F(VpnSheetHeaderFilterTest, AShortSheetsHeaderCarriesTheCompactFilter) {
  for (const ScreenLook& look : screenLooks()) {
    picked.clear();
    AppScreen screen(look, {400, 660});
    show(screen, 660);
    ASSERT_TRUE(headerFilter().exists()) << look.name();
    EXPECT_TRUE(find::descendant(headerFilter(), find::text("All")).exists() || look.language != "en")
        << "the compact form reads the short all-sources label";
    screen.waitForImages();
    screen.screenshot("vpn_sheet_header_filter");
    screen.tester().tap(headerFilter());
    screen.tester().pumpAndSettle();
    screen.tester().tap(find::byKey(key(std::string(VpnSourceFilter::kOptionKeyPrefix) + "shared")));
    screen.tester().pumpAndSettle();
    EXPECT_EQ(picked, std::vector<std::string>{"shared"}) << look.name();
    screen.expectCleanAssets();
  }
}

// The heading names the selected place as its row does, in the screen's language, never the
// record's raw location text.
TEST_F(VpnSheetHeaderFilterTest, TheHeadingNamesThePlaceAsItsRowDoesInTheScreensLanguage) {
  const json::Json names{{"country_names", {{{"lang", "en"}, {"name", "Netherlands"}}, {{"lang", "ar"}, {"name", "هولندا"}}}},
                         {"city_names", {{{"lang", "en"}, {"name", "Amsterdam"}}, {{"lang", "ar"}, {"name", "أمستردام"}}}}};
  for (const auto& [language, heading] :
       {std::pair<std::string, std::string>{"en", "Netherlands · Amsterdam"}, {"ar", "هولندا · أمستردام"}}) {
    SCOPED_TRACE(language);
    AppScreen screen(ScreenLook{.language = language}, {400, 760});
    json::Json record{{"id", "a1"}, {"location", "Amsterdam, NL"}, {"flag", "NL"}, {"paid_until", "2100-01-01"}};
    record.update(names);
    auto data = std::make_shared<VpnSheetData>();
    data->services = {service(record)};
    data->listServices = data->services;
    data->selectedId = "a1";
    screen.show(ui::Align::create(
        {.alignment = ui::Alignment::bottomCenter,
         .child = VpnSheet::create({.data = data, .controller = controller, .minSize = 0.45, .maxSize = 0.9, .viewportHeight = 760})}));
    screen.tester().pumpAndSettle();
    const ui::Finder header = find::byKey(key("vpn-sheet-a-active"));
    EXPECT_TRUE(find::descendant(header, find::text(heading)).exists());
    EXPECT_FALSE(find::descendant(header, find::text("Amsterdam, NL")).exists());
  }
}

TEST_F(VpnSheetHeaderFilterTest, ATallSheetKeepsItsHeaderPlain) {
  AppScreen screen(ScreenLook{.language = "en"}, {400, 760});
  show(screen, 760);
  EXPECT_FALSE(headerFilter().exists());
  EXPECT_TRUE(find::byKey(key(VpnSourceFilter::kKey)).exists()) << "the list's own filter";
}

}  // namespace
}  // namespace korvel::app
