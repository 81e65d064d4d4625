// Screenshots of the services list as the sheet shows it: six services of four groups with a
// search typed, and rows with tags, expiry and split exits.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/services/split_exits/split_exits.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/home/sheet/vpn_routes_list.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace screen_testing;
using sheet_testing::service;

json::Json place(const std::string& id, const std::string& flag, const std::string& country, const std::string& city) {
  return {{"id", id},
          {"location", city},
          {"flag", flag},
          {"country_names", {{{"lang", "en"}, {"name", country}}}},
          {"city_names", {{{"lang", "en"}, {"name", city}}}},
          {"ipv4", "203.0.113." + std::to_string(id.size() * 7)}};
}

json::Json with(json::Json record, const json::Json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
  return record;
}

// Dates are around the virtual clock's wall time, 2026-01-01.
ActiveServiceList services() {
  return {
      service(with(place("p1", "de", "Germany", "Berlin"), {{"paid_until", "2100-01-01"}, {"label", "Work"}})),
      service(with(place("p2", "fr", "France", "Paris"), {{"paid_until", "2026-01-03"}, {"billing_issue", "card"}})),
      service(with(place("p3", "nl", "Netherlands", "Amsterdam"),
                   {{"paid_until", "2026-02-01"}, {"trial_until", "2026-01-20T00:00:00Z"}})),
      service(with(place("s1", "fi", "Finland", "Helsinki"), {{"vpn_tier", "shared"}, {"paid_until", "2025-12-20"}})),
      service(with(place("g1", "ch", "Switzerland", "Bern"),
                   {{"access", "guest"}, {"shared_by", "Zoe"}, {"date_renews", "2026-03-01"}})),
      service(with(place("f1", "pl", "Poland", "Warsaw"), {{"vpn_tier", "free"}, {"paid_until", "2026-01-02"}}))};
}

class VpnRoutesListScreensTest : public ::testing::Test {
 protected:
  void TearDown() override { SplitMissingExitsWatch::instance().adoptConfig(std::nullopt); }

  void draw(AppScreen& screen, const std::string& query, const std::string& name) {
    const ActiveServiceList all = services();
    // Berlin sends one rule through Paris and the rest through Amsterdam.
    SplitMissingExitsWatch::instance().adoptConfig(LocationSplitConfig{
        .entryServiceId = "p1", .others = "p3", .rules = {{.destination = "p2", .presetId = "media"}}});
    auto data = std::make_shared<VpnSheetData>();
    data->services = all;
    data->listServices = all;
    data->selectedId = "p1";
    screen.show(ui::Container::create(
        {.color = ui::Color(0xFF0A1220),
         .child =
             VpnRoutesList::create({.data = data, .scrollController = std::make_shared<ui::ScrollController>()})}));
    screen.tester().pump();
    if (!query.empty()) {
      screen.tester().enterText(find::byKey(ui::ValueKey<std::string>::make("vpn-routes-search")), query);
      screen.tester().pump();
    }
    screen.waitForImages();
    screen.screenshot(name);
    screen.expectCleanAssets();
  }
};

const std::vector<std::string> kAllIds = {"p1", "p2", "p3", "s1", "g1", "f1"};

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The rows of these services are on the list, and no other.
void expectRows(AppScreen& screen, const std::vector<std::string>& ids) {
  for (const std::string& id : kAllIds) {
    const bool wanted = std::find(ids.begin(), ids.end(), id) != ids.end();
    EXPECT_EQ(screen.tester().elements(find::byKey(key("vpn-route-tile-" + id))).size(), wanted ? 1u : 0u) << id;
  }
}

// The groups in their order, each header with its title in the user's language; every row's
// settings button centred on the row's place line and inside the window.
TEST_F(VpnRoutesListScreensTest, GroupedListWithAllRows) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 1100});
    draw(screen, "", "vpn_routes_list_groups");
    const auto& texts = *screen.texts();
    double lastTop = -1;
    for (const auto& [group, title] : std::vector<std::pair<std::string, std::string>>{
             {"personal", texts.tr("vpn_group_personal_title")},
             {"shared", texts.tr("vpn_group_shared_title")},
             {"friend:Zoe", texts.tr("shared_group_title")},
             {"free", texts.tr("vpn_group_free_title")}}) {
      const ui::Finder header = find::byKey(key("vpn-group-header-" + group));
      ASSERT_TRUE(header.exists()) << group;
      const double top = screen.tester().getRect(header).top;
      EXPECT_GT(top, lastTop) << group << " comes after the group before it";
      lastTop = top;
      EXPECT_TRUE(find::descendant(header, find::text(title, true)).exists()) << group << ": " << title;
    }
    expectRows(screen, kAllIds);
    for (const std::string& id : kAllIds) {
      const ui::Rect gear = screen.tester().getRect(find::byKey(key("vpn-route-gear-" + id)));
      const ui::Rect place = screen.tester().getRect(
          find::descendant(find::byKey(key("vpn-route-tile-" + id)), find::byType<VpnRouteLines>()));
      EXPECT_NEAR(gear.center().dy, place.center().dy, 1.0) << id << ": the gear sits off the name line";
      EXPECT_LE(gear.right, 400 + 0.5) << id;
      EXPECT_GE(gear.left, -0.5) << id;
    }
  }
}

// A search keeps the rows whose names hold the text ("er": Berlin, Amsterdam, Bern), in every
// language, and the header of each group that still has one.
TEST_F(VpnRoutesListScreensTest, GroupedListWithASearch) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    draw(screen, "er", "vpn_routes_list_search");
    expectRows(screen, {"p1", "p3", "g1"});
    EXPECT_TRUE(find::byKey(key("vpn-group-header-personal")).exists());
    EXPECT_TRUE(find::byKey(key("vpn-group-header-friend:Zoe")).exists());
    EXPECT_FALSE(find::byKey(key("vpn-group-header-shared")).exists());
    EXPECT_FALSE(find::byKey(key("vpn-group-header-free")).exists());
  }
}

// The selected service's header at the top of the sheet: a split route with its tags, the
// state dot and the meta line; connected.
TEST_F(VpnRoutesListScreensTest, SelectedServiceHeader) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screenLooks()) {
    AppScreen screen(look, {400, 240});
    SplitMissingExitsWatch::instance().adoptConfig(LocationSplitConfig{
        .entryServiceId = "p2", .others = "p3", .rules = {{.destination = "p1", .presetId = "media"}}});
    auto data = std::make_shared<VpnSheetData>();
    data->services = services();
    data->selectedId = "p2";
    data->connected = true;
    screen.show(
        ui::Container::create({.color = ui::Color(0xFF0A1220), .child = VpnSelectedHeader::create({.data = data})}));
    screen.tester().pump();
    screen.waitForImages();
    screen.screenshot("vpn_sheet_selected_header");
    screen.expectCleanAssets();
    // Connected, with its split route and its payment tag, and its settings button in the
    // window.
    EXPECT_TRUE(find::descendant(find::byKey(key("vpn-sheet-state")), find::text(screen.texts()->tr("vpn_sheet_connected")))
                    .exists());
    EXPECT_TRUE(find::byKey(key("vpn-tag-split")).exists());
    EXPECT_TRUE(find::byKey(key("vpn-tag-payment")).exists());
    const ui::Rect gear = screen.tester().getRect(find::byKey(key("vpn-sheet-active-gear")));
    EXPECT_LE(gear.right, 400 + 0.5);
    EXPECT_GE(gear.left, -0.5);
  }
}

}  // namespace
}  // namespace korvel::app
