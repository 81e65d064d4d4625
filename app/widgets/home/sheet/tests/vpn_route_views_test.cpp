/*
 * Mounts the sheet's small views one at a time in a widget tester and checks the texts, keys and
 * font sizes they produce. Most tests go through show(), which puts the view under a small table
 * of texts in a box of a chosen width, and then read the result with shownTexts() or a finder by
 * key. Width is an input in its own right, because the meta line and the selected header change
 * their form with it. The group titles need no tree at all: titleOf() is called directly with a
 * group and a table of texts.
 */
#include "app/widgets/home/sheet/vpn_route_views.h"

#include <gtest/gtest.h>

#include <string>

#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using sheet_testing::service;

ui::Finder key(const std::string& k) { return find::byKey(ui::ValueKey<std::string>::make(k)); }

class VpnRouteViewsTest : public ::testing::Test {
 protected:
  // The width goes to both the box and the window, so a test picks the room a view has with one
  // number. The height of the box is left open. Only the four texts listed here are in the table,
  // so a test that expects other wording has to bring its own.
  void show(ui::WidgetPtr child, double width = 400) {
    tester.pumpWidget(
        ui::Localizations::create(
            {.localizations = widget_testing::texts({{"shared_group_title", "Shared with you"},
                                                     {"vpn_group_corporate_title", "Company «{company}»"},
                                                     {"vpn_sheet_selected", "Selected"},
                                                     {"vpn_sheet_connected", "Connected"}}),
             .child = ui::Align::create({.alignment = ui::Alignment::topLeft,
                                         .child = ui::SizedBox::create({.width = width, .child = child})})}),
        ui::Size{width, 800});
    tester.pump();
  }
  // Collects the plain strings in the order in which the tester lists the elements. Texts built
  // from a span are skipped, since their content is not in data. Callers compare the whole vector,
  // so an additional plain text anywhere in the view fails the test as well as a wrong one.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> out;
    for (ui::Element* e : tester.elements(find::byType<ui::Text>())) {
      const auto* t = dynamic_cast<const ui::Text*>(e->widget().get());
      if (t && !t->props.span) out.push_back(t->props.data);
    }
    return out;
  }

  ui::WidgetTester tester;
  // Has to stay below the tester: members are built in the order of declaration and this one takes
  // the tester's executor. On destruction the order is reversed, so the scope ends while the
  // executor still exists.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(VpnRouteViewsTest, GroupTitlesAndDetails) {
  const auto texts = widget_testing::texts({{"shared_group_title", "Shared with you"},
                                            {"vpn_group_corporate_title", "Company «{company}»"},
                                            {"vpn_group_personal_hint", "yours"},
                                            {"vpn_group_personal_title", "MINE"},
                                            {"vpn_group_shared_title", "SEATS"},
                                            {"vpn_group_free_title", "NO CHARGE"}});
  // A guest service without shared_by gives the general title and no second text; the "unknown" in
  // the group's key must not leak into either. With shared_by set, as in the next case, the name
  // becomes the second text.
  const auto guestNoOwner = VpnGroupHeader::titleOf(
      {.kind = VpnGroupKind::guest, .key = "friend:unknown", .services = {service({{"access", "guest"}})}}, *texts);
  EXPECT_EQ(guestNoOwner.first, "Shared with you");
  EXPECT_EQ(guestNoOwner.second, std::nullopt);
  const auto guest = VpnGroupHeader::titleOf({.kind = VpnGroupKind::guest,
                                              .key = "friend:zoe",
                                              .services = {service({{"access", "guest"}, {"shared_by", "Zoe"}})}},
                                             *texts);
  EXPECT_EQ(guest.second, "Zoe");
  // The organization has an id but no company name. The placeholder is then filled with nothing,
  // which leaves "Company «»", and the id "o" is not used in its place.
  const auto company = VpnGroupHeader::titleOf({.kind = VpnGroupKind::corporate,
                                                .key = "company:o",
                                                .services = {service({{"corporate_organization_id", "o"}})}},
                                               *texts);
  EXPECT_EQ(company.first, "Company «»");
  EXPECT_EQ(company.second, std::nullopt);
  // The last three groups carry no services, so their titles must come from the kind alone.
  // Wording such as "MINE" or "SEATS" is peculiar to this table, so a title fixed in the code
  // would not match.
  const auto personal = VpnGroupHeader::titleOf({.kind = VpnGroupKind::personal, .key = "personal"}, *texts);
  // The titles of the own, shared and free groups are the language's texts too.
  EXPECT_EQ(personal.first, "MINE");
  EXPECT_EQ(personal.second, "yours");
  EXPECT_EQ(VpnGroupHeader::titleOf({.kind = VpnGroupKind::shared, .key = "shared"}, *texts).first, "SEATS");
  EXPECT_EQ(VpnGroupHeader::titleOf({.kind = VpnGroupKind::free, .key = "free"}, *texts).first, "NO CHARGE");
}

TEST_F(VpnRouteViewsTest, AMetaLineOfOneTextIsBareEvenWhenItDoesNotFit) {
  // 200 characters cannot fit in 120 pixels, yet the expected string has no isolate marks around
  // it: with a single text there is no neighbour to keep it apart from.
  const std::string longText(200, 'x');
  show(VpnMetaLine::create({.texts = {longText}}), 120);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{longText}));
}

TEST_F(VpnRouteViewsTest, AMetaLineJoinsIsolatedTextsWhenTheyFitElseOnePerLine) {
  show(VpnMetaLine::create({.texts = {"Until May 1", "Work"}}), 400);
  // U+2068 and U+2069 are the Unicode marks that open and close a directional isolate. They keep a
  // right-to-left text from reordering the separator or the text beside it. The separator is a
  // middle dot with two spaces on each side.
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"\u2068Until May 1\u2069  ·  \u2068Work\u2069"}));
  // Together these two are too wide for 120 pixels, so each gets a Text of its own, and both the
  // marks and the separator are gone.
  show(VpnMetaLine::create({.texts = {"Until the first of May, 2024", "My very own work server"}}), 120);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Until the first of May, 2024", "My very own work server"}));
}

TEST_F(VpnRouteViewsTest, TheStateDotSaysTheState) {
  show(VpnStateDot::create({.connected = true}));
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Connected"}));
  // connected is left out here, and the word becomes "Selected". The compact form still has to
  // carry its word in a Text, which is found by its key.
  show(VpnStateDot::create({.compact = true}));
  EXPECT_TRUE(key("vpn-sheet-state-text").exists());
  EXPECT_EQ(tester.widget<ui::Text>(key("vpn-sheet-state-text")).props.data, "Selected");
}

TEST_F(VpnRouteViewsTest, TheSelectedHeaderAsksForAPickWithoutASelection) {
  auto data = std::make_shared<VpnSheetData>();
  data->services = {service({{"id", "a"}})};
  // The id matches no service in the list, which must count as no selection: the header offers the
  // pick prompt instead of failing on the lookup.
  data->selectedId = "missing";
  int taps = 0;
  show(VpnSelectedHeader::create({.data = data, .onTap = [&] { ++taps; }}));
  ASSERT_TRUE(key("vpn-sheet-a-pick").exists());
  tester.tap(key("vpn-sheet-a-pick"));
  EXPECT_EQ(taps, 1);
}

TEST_F(VpnRouteViewsTest, TheSelectedHeaderUsesTheSmallerHeadingOnANarrowScreen) {
  auto data = std::make_shared<VpnSheetData>();
  data->services = {service({{"id", "a"},
                             {"location", "berlin"},
                             {"ipv4", "10.0.0.1"},
                             {"city_names", {{{"lang", "en"}, {"name", "Berlin"}}}},
                             {"country_names", {{{"lang", "en"}, {"name", "Germany"}}}}})};
  data->selectedId = "a";
  data->connected = true;
  std::vector<std::string> settings;
  data->onSettings = [&](const ActiveServicePtr& s) { settings.push_back(s->id()); };
  // Mounts the header at a given width and returns the font size of its heading. MediaQuery and
  // the window get the same width, so the two cannot contradict each other. It does not use
  // show(), which supplies no MediaQuery.
  const auto headingSize = [&](double width) {
    tester.pumpWidget(ui::Localizations::create(
                          {.localizations = widget_testing::texts({}),
                           .child = ui::MediaQuery::create({.data = ui::MediaQueryData{.size = {width, 800}},
                                                            .child = VpnSelectedHeader::create({.data = data})})}),
                      ui::Size{width, 800});
    tester.pump();
    // The search is limited to the heading, so the city's name elsewhere in the header cannot be
    // picked up by mistake. The pointer refers to a widget of the current tree and is read before
    // the next pump replaces it.
    const auto* title =
        &tester.widget<ui::Text>(find::descendant(key("vpn-sheet-a-heading"), find::text("Berlin", true)));
    // A style without a font size gives 0, which matches neither expected size and so fails the
    // comparison.
    return title->props.style->fontSize.value_or(0);
  };
  // The two widths lie on either side of the switch: 400 gives 20 and 600 gives 24. The exact
  // width at which the heading grows is not pinned down here.
  EXPECT_EQ(headingSize(400), 20);
  EXPECT_EQ(headingSize(600), 24);
  EXPECT_TRUE(key("vpn-sheet-state").exists());
  // The tree from the last call, 600 wide, is still mounted, so the tap lands on that header and
  // reports the id "a" once.
  tester.tap(key("vpn-sheet-active-gear"));
  EXPECT_EQ(settings, (std::vector<std::string>{"a"}));
}

TEST_F(VpnRouteViewsTest, TheSplitBadgeRowNamesOneCountryElseShowsUpToFourFlags) {
  const auto exitIn = [](const std::string& id, const std::string& flag, const std::string& country) {
    return service({{"id", id}, {"flag", flag}, {"country_names", {{{"lang", "en"}, {"name", country}}}}});
  };
  // Two exits, a rule and the rest, but both in Germany. What counts is the number of different
  // countries, not of lines, so the row writes the country's name and draws no flag.
  SplitExits one{.lines = {{.exit = exitIn("a", "de", "Germany")},
                           {.kind = SplitExitLine::Kind::rest, .exit = exitIn("b", "de", "Germany")}},
                 .direct = true};
  show(VpnSplitBadgeRow::create({.exits = one}));
  EXPECT_TRUE(key("vpn-tag-split").exists());
  EXPECT_TRUE(key("vpn-split-country").exists());
  EXPECT_TRUE(find::text("Germany").exists());
  EXPECT_FALSE(key("vpn-split-flag-0").exists());

  SplitExits many;
  const char* flags[] = {"de", "fr", "nl", "it", "es", "pl"};
  // The flag code doubles as the country's name, which makes six different countries. Four flags
  // are drawn, with keys 0 to 3, and the others are summed up: 6 - 4 = 2 gives "+2".
  for (int i = 0; i < 6; ++i) many.lines.push_back({.exit = exitIn("x" + std::to_string(i), flags[i], flags[i])});
  show(VpnSplitBadgeRow::create({.exits = many}));
  EXPECT_TRUE(key("vpn-split-flag-3").exists());
  EXPECT_FALSE(key("vpn-split-flag-4").exists());
  EXPECT_TRUE(find::text("+2").exists());
}

}  // namespace
}  // namespace korvel::app
