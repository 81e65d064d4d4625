/*
 * Mounts the services list in a 400 by 720 box and checks grouping, search, selection, company
 * bundles and the callbacks. show() builds fresh sheet data from a list of services, and the
 * fixture records what the list reports back. Rows and headers are found by keys made from the
 * service's id or the group's key. A second show() in the same test updates the mounted list, so a
 * typed query lives on and must be cleared first. Bundles come from the shared BusinessState,
 * which has to be filled before show(). The bundle line's wording is checked without a widget,
 * against the shipped texts.
 */
#include "app/widgets/home/sheet/vpn_routes_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using sheet_testing::service;

ui::Finder key(const std::string& k) { return find::byKey(ui::ValueKey<std::string>::make(k)); }

// Makes a service record with English names and a paid date. The city serves as the location and
// as the city's name, so a test can search for it and read it in a row. Without extra fields the
// service lands in the personal group.
ActiveServicePtr place(const std::string& id, const std::string& city, const std::string& country,
                       json::Json extra = json::Json::object()) {
  json::Json r = {{"id", id},
                  {"location", city},
                  {"country_names", {{{"lang", "en"}, {"name", country}}}},
                  {"city_names", {{{"lang", "en"}, {"name", city}}}},
                  {"paid_until", "2030-01-01"}};
  // Runs after the defaults are set, so a field in extra replaces the one of the same name:
  // {"paid_until": ...} would override 2030-01-01. This is also how vpn_tier, access or a
  // company's id move a service to another group.
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return service(r);
}

class VpnRoutesListTest : public ::testing::Test {
 protected:
  // BusinessState is one object for the whole process. Without the reset, the bundle set by one
  // test would fold rows in the tests after it.
  void TearDown() override { BusinessState::instance().reset(); }

  // The same list goes in as services and as listServices, so the list shows all that the sheet
  // knows. The data is new on each call, while the scroll controller and the recorded reports
  // carry over within a test.
  void show(ActiveServiceList services, std::optional<std::string> selected = std::nullopt, bool hideSelected = false) {
    auto data = std::make_shared<VpnSheetData>();
    data->services = services;
    data->listServices = services;
    data->selectedId = selected;
    data->onSearchActive = [this](bool active) { searchReports.push_back(active); };
    data->onAdd = [this] { ++adds; };
    data->onContentHeight = [this](double h) { contentHeight = h; };
    _data = data;
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"vpn_sheet_no_results", "No results"},
                                                 {"shared_group_title", "Shared with you"},
                                                 {"vpn_group_corporate_title", "Company {company}"},
                                                 {"corporate_bundle_chip", "Company package"},
                                                 {"corporate_bundle_chip_named", "Company package «{name}»"},
                                                 {"corporate_bundle_exits", "Exits"}}),
         .child =
             ui::SizedBox::create({.width = 400,
                                   .height = 720,
                                   .child = VpnRoutesList::create(
                                       {.data = data,
                                        .onRowTap = [this](const ActiveServicePtr& s) { tapped.push_back(s->id()); },
                                        .scrollController = scroll,
                                        .hideSelected = hideSelected})})}));
    tester.pump();
  }
  void search(const std::string& text) {
    tester.enterText(key("vpn-routes-search"), text);
    tester.pump();
  }
  // Counts the tiles in the tree, so rows that are filtered out, folded into a bundle or left out
  // as selected do not count.
  std::size_t rows() const { return find::byType<VpnRouteTile>().count(); }

  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<ui::ScrollController> scroll = std::make_shared<ui::ScrollController>();
  std::shared_ptr<VpnSheetData> _data;
  std::vector<bool> searchReports;
  std::vector<std::string> tapped;
  std::optional<double> contentHeight;
  int adds = 0;
};

// Two own services, one shared, two from the same friend and one free: four groups, of which two
// have more than one row. Tests cut this list from its end, so its order matters: the first four
// are p1, p2, s1 and g1.
ActiveServiceList six() {
  return {place("p1", "Berlin", "Germany"),
          place("p2", "Paris", "France"),
          place("s1", "Amsterdam", "Netherlands", {{"vpn_tier", "shared"}}),
          place("g1", "Bern", "Switzerland", {{"access", "guest"}, {"shared_by", "zoe"}}),
          place("g2", "Oslo", "Norway", {{"access", "guest"}, {"shared_by", "zoe"}}),
          place("f1", "Warsaw", "Poland", {{"vpn_tier", "free"}})};
}

// The free session's service names no place; its row reads the free label in the language
// of each draw, so a change of language changes it too.
TEST_F(VpnRoutesListTest, TheFreeSessionsRowFollowsTheLanguage) {
  const ActiveServicePtr free =
      FreeVpnConnection::freeService("s-1", R"({"schema_version":1})", FreeDomesticPolicy{"de-1", "DE", {"bund.de"}});
  // Both draws use this same data and the same service. Only the table of texts differs, so a
  // label stored in the service when it was made could not change with the language.
  auto data = std::make_shared<VpnSheetData>();
  data->services = {free};
  data->listServices = {free};
  auto draw = [&](const std::string& language, const std::string& label) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"free_service_label", label}}, language),
         .child = ui::SizedBox::create(
             {.width = 400, .height = 720, .child = VpnRoutesList::create({.data = data, .scrollController = scroll})})}));
    tester.pump();
  };
  draw("en", "FREE");
  EXPECT_TRUE(find::descendant(find::byType<VpnRouteTile>(), find::text("FREE")).exists());
  draw("de", "GRATIS");
  EXPECT_TRUE(find::descendant(find::byType<VpnRouteTile>(), find::text("GRATIS")).exists());
  // The old label must be gone as well; a row that showed both would pass the check before this
  // one.
  EXPECT_FALSE(find::descendant(find::byType<VpnRouteTile>(), find::text("FREE")).exists());
}

TEST_F(VpnRoutesListTest, FourServicesHaveNoSearchFieldFiveHaveOne) {
  ActiveServiceList services = six();
  // The field appears from the fifth service on. Four services here still span three groups, which
  // shows that the number of services decides and not the number of groups.
  services.resize(4);
  show(services);
  EXPECT_FALSE(key("vpn-routes-search").exists());
  services = six();
  services.resize(5);
  show(services);
  EXPECT_TRUE(key("vpn-routes-search").exists());
}

TEST_F(VpnRoutesListTest, GroupsWithHeadersAndCountsInKindOrder) {
  show(six());
  EXPECT_EQ(rows(), 6u);
  for (const char* k : {"vpn-group-header-personal", "vpn-group-header-shared", "vpn-group-header-friend:zoe",
                        "vpn-group-header-free", "vpn-subscription-personal", "vpn-subscription-friend:zoe"}) {
    EXPECT_TRUE(key(k).exists()) << k;
  }
  // A count is shown for a group of several services: personal has two and gets one, shared has a
  // single service and gets none.
  EXPECT_TRUE(key("vpn-group-count-personal").exists());
  EXPECT_FALSE(key("vpn-group-count-shared").exists());
  // Existence says nothing about order, so the positions are compared: the shared header must
  // stand above the free one.
  EXPECT_LT(tester.getTopLeft(key("vpn-group-header-shared")).dy, tester.getTopLeft(key("vpn-group-header-free")).dy);
  EXPECT_TRUE(key("vpn-routes-add").exists());
  ASSERT_TRUE(contentHeight.has_value());
  // A loose lower bound for six rows with their headers; it only shows that a plausible height was
  // reported.
  EXPECT_GT(*contentHeight, 400);
}

TEST_F(VpnRoutesListTest, OneOwnServiceHasNoHeaderButACompanyServiceHasOne) {
  // A single personal service needs no header to tell it from others. A company's service keeps
  // its header even when alone, with a key from the organization's id and a title from the
  // company's name.
  show({place("p1", "Berlin", "Germany")});
  EXPECT_FALSE(key("vpn-group-header-personal").exists());
  show(
      {place("c1", "Berlin", "Germany", {{"corporate_organization_id", "org-1"}, {"corporate_company_name", "Acme"}})});
  EXPECT_TRUE(key("vpn-group-header-company:org-1").exists());
  EXPECT_TRUE(find::text("Company Acme").exists());
}

TEST_F(VpnRoutesListTest, SearchMatchesThePlainSubstringOfTheHaystack) {
  show(six());
  // Capitals on purpose: the match ignores case. "ber" is in Berlin and Bern but not in Amsterdam,
  // whose ending is "dam".
  search("BER");
  // Berlin and Bern match; the group count still counts every service of the group.
  EXPECT_EQ(rows(), 2u);
  EXPECT_TRUE(key("vpn-route-tile-p1").exists());
  EXPECT_TRUE(key("vpn-route-tile-g1").exists());
  // The friend's group holds Bern and Oslo. Oslo is filtered out, yet the count stays "2" and does
  // not drop to "1".
  EXPECT_EQ(tester.widget<ui::Text>(key("vpn-group-count-friend:zoe")).props.data, "2");
  EXPECT_EQ(searchReports, (std::vector<bool>{true}));
  // With no match left, the message takes the place of the rows, and the group headers go with
  // them.
  search("zzz");
  EXPECT_EQ(rows(), 0u);
  EXPECT_TRUE(find::text("No results").exists());
  EXPECT_FALSE(key("vpn-group-header-personal").exists());
  search("");
  EXPECT_EQ(rows(), 6u);
}

TEST_F(VpnRoutesListTest, ASpacesOnlyQueryFiltersNothingButCountsAsActive) {
  show(six());
  search("   ");
  EXPECT_EQ(rows(), 6u);
  // back() on an empty vector is undefined behaviour, so the test stops here if no report came.
  ASSERT_FALSE(searchReports.empty());
  EXPECT_TRUE(searchReports.back());
}

TEST_F(VpnRoutesListTest, HideSelectedLeavesTheSelectedRowOutAndATapReportsTheService) {
  // The only service is also the selected one, so hiding it leaves a list without rows, which must
  // still draw.
  show({place("p1", "Berlin", "Germany")}, "p1", true);
  EXPECT_EQ(rows(), 0u);
  // hideSelected is off again, so the selected row stays and is told apart by its mark; the other
  // row carries the unselected one.
  show({place("p1", "Berlin", "Germany"), place("p2", "Paris", "France")}, "p1");
  EXPECT_TRUE(find::descendant(key("vpn-route-tile-p1"), key("location-tile-selected")).exists());
  EXPECT_TRUE(find::descendant(key("vpn-route-tile-p2"), key("location-tile-unselected")).exists());
  tester.tap(key("vpn-route-tile-p2"));
  EXPECT_EQ(tapped, (std::vector<std::string>{"p2"}));
}

TEST_F(VpnRoutesListTest, ACompanyBundleFoldsItsMembersUntilASearch) {
  // All five services share one organization and so form one group. e is the bundle's entry, m1
  // and m2 are its members, and x and y stand outside it. Five services are also what it takes for
  // the search field used below to appear.
  const json::Json org = {{"corporate_organization_id", "org-1"}};
  const ActiveServiceList services = {place("e", "Berlin", "Germany", org), place("m1", "Paris", "France", org),
                                      place("m2", "Madrid", "Spain", org), place("x", "Rome", "Italy", org),
                                      place("y", "Oslo", "Norway", org)};
  // Stored under the entry's id and before show(), so the first draw already sees the bundle.
  BusinessState::instance().replaceCorporateBundles(
      {{"e", CorporateBundle{.entryServiceId = "e", .name = "", .memberServiceIds = {"m1", "m2"}}}});
  show(services);
  EXPECT_TRUE(key("vpn-route-tile-e").exists());
  EXPECT_FALSE(key("vpn-route-tile-m1").exists());
  EXPECT_FALSE(key("vpn-route-tile-m2").exists());
  EXPECT_TRUE(key("vpn-corporate-bundle-e").exists());
  // The folded members are still named on the entry's line, by city and in the order of
  // memberServiceIds.
  EXPECT_TRUE(find::text("Exits: Paris, Madrid").exists());
  // Only e, x and y have rows at this point, but the count includes the two folded members: 3 + 2
  // = 5.
  EXPECT_EQ(tester.widget<ui::Text>(key("vpn-group-count-company:org-1")).props.data, "5");
  // A match inside a bundle must be reachable, so the search brings m1 out as a row of its own.
  search("paris");
  EXPECT_TRUE(key("vpn-route-tile-m1").exists());
  // A selected member always shows. (The query outlives redraws: clear it first.)
  search("");
  // Selecting m2 brings out that one row and does not unfold the bundle: m1 stays hidden.
  show(services, "m2");
  EXPECT_TRUE(key("vpn-route-tile-m2").exists());
  EXPECT_FALSE(key("vpn-route-tile-m1").exists());
}

TEST_F(VpnRoutesListTest, TheAddButtonCallsTheSheetDatasAction) {
  show(six());
  tester.tap(key("vpn-routes-add"));
  EXPECT_EQ(adds, 1);
}

// In the shipped texts: Russian and English as before, and every other language its own.
TEST(CorporateBundleLineTest, RussianTextsWithoutAName) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const ActiveServiceList members = {place("m1", "Berlin", "Germany"), place("m2", "Paris", "France")};
  const auto [chip, line] = CorporateBundleLine::textsOf({.entryServiceId = "e"}, members, *screen_testing::shippedTexts("ru"));
  EXPECT_EQ(chip, "Пакет компании");
  EXPECT_EQ(line, "Выходы: Berlin, Paris");
  // The spaces around the name are trimmed before it goes between the quotes. With no members
  // there is nothing to list, so the second text is absent rather than a label with nothing after
  // it.
  const auto [named, none] =
      CorporateBundleLine::textsOf({.entryServiceId = "e", .name = " Acme "}, {}, *screen_testing::shippedTexts("en"));
  EXPECT_EQ(named, "Company package «Acme»");
  EXPECT_EQ(none, std::nullopt);
  // The label and the chip are translated while the cities stay as they are: the records hold
  // English names only, and those are used under the other languages too.
  const auto [german, exits] = CorporateBundleLine::textsOf({.entryServiceId = "e", .name = "Acme"}, members,
                                                           *screen_testing::shippedTexts("de"));
  EXPECT_EQ(german, "Firmenpaket «Acme»");
  EXPECT_EQ(exits, "Ausgänge: Berlin, Paris");
}

}  // namespace
}  // namespace korvel::app
