// The order plan card in the widget tester: the numbered picks with their roles, the
// highlight, the taps that select, remove and switch adding, the flag rule, the add button
// up to twenty picks; and its screenshots in the program's looks.

#include "app/pages/settings/change_location/orders/order_plan_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Builds a location with one English name for the country and one for the city. At least one name
// is needed, because the label callbacks in props() read names.front() without looking whether the
// list is empty.
LocationPair place(const std::string& countryId, const std::string& flag, const std::string& country,
                   const std::string& cityId, const std::string& city) {
  VpnCountry c;
  c.id = countryId;
  c.flag = flag;
  c.names = {{.lang = "en", .name = country}};
  VpnCity town;
  town.id = cityId;
  town.names = {{.lang = "en", .name = city}};
  return {.city = town, .country = c};
}

// Three is the smallest route that shows each role once when the entry is not owned: Berlin is the
// entry, Amsterdam the main exit, Paris a further exit.
std::vector<LocationPair> threePicks() {
  return {place("de", "DE", "Germany", "ber", "Berlin"), place("nl", "NL", "Netherlands", "ams", "Amsterdam"),
          place("fr", "FR", "France", "par", "Paris")};
}

// The card keys its rows and buttons by string, with the zero-based pick index at the end:
// "order-plan-pick-0" is the first row, numbered 1 on the screen.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Records what the card reports instead of acting on it. The card is fed through its props alone,
// so a tap changes the vectors and the counter here but not the card, until a test shows it again
// with other props.
class OrderPlanCardTest : public ::testing::Test {
 protected:
  // The usual props: first pick selected, not adding, entry not owned. Tests change single fields
  // of the returned value before show(). The callbacks hold the fixture's this, so the props must
  // not outlive the test.
  OrderPlanCardProps props(std::vector<LocationPair> picks) {
    return {.picks = std::move(picks),
            .selectedIndex = 0,
            .adding = false,
            .ownedEntry = false,
            .countryLabel = [](const VpnCountry& c) { return c.names.front().name; },
            .cityLabel = [](const VpnCity& c) { return c.names.front().name; },
            .onSelect = [this](int i) { selected.push_back(i); },
            .onRemove = [this](int i) { removed.push_back(i); },
            .onToggleAdd = [this] { ++toggles; }};
  }
  // Takes the props by value, so a test can keep its own copy, change one field and show it again.
  // The texts are fixed here so the expectations can name the exact words drawn.
  void show(OrderPlanCardProps p) {
    // A navigator keeps its first home page: each card is shown under a fresh one.
    tester.pumpWidget(ui::SizedBox::create({}));
    // The scroll view leaves the card's height free, so a card with twenty rows can be laid out
    // whatever the height of the test window.
    tester.pumpWidget(widget_testing::app(ui::SingleChildScrollView::create({.child = OrderPlanCard::create(std::move(p))}),
                                          widget_testing::texts({{"best_location_plan_title", "Route {count}"},
                                                                 {"best_location_plan_entry", "Entry"},
                                                                 {"best_location_plan_main", "Main exit"},
                                                                 {"best_location_plan_exit", "Exit"},
                                                                 {"best_location_plan_add", "Add location"},
                                                                 {"best_location_plan_hint", "Tap to change"},
                                                                 {"best_location_plan_adding", "Pick the next"},
                                                                 {"cancel", "Cancel"}})));
  }
  // Tells whether the row's round badge has the accent colour. A row that is not there, or has no
  // round container, gives false as well, so a false answer says more beside a true one for
  // another row of the same card.
  bool highlighted(int index) {
    // The highlighted row's badge is drawn in the accent colour.
    for (const ui::Element* e : find::descendant(find::byKey(key("order-plan-pick-" + std::to_string(index))),
                                                 find::byType<ui::Container>())
                                     .evaluate()) {
      const auto* c = dynamic_cast<const ui::Container*>(e->widget().get());
      // The first round container under the row decides and ends the search; containers of other
      // shapes are passed over.
      if (c->props.decoration && c->props.decoration->shape == ui::BoxShape::circle) {
        return c->props.decoration->color == KorvelPalette::accent;
      }
    }
    return false;
  }

  ui::WidgetTester tester;
  std::vector<int> selected;
  std::vector<int> removed;
  int toggles = 0;
};

TEST_F(OrderPlanCardTest, PicksAreNumberedWithTheirRoles) {
  show(props(threePicks()));
  // The {count} of the title text is filled with the number of picks, here 3.
  EXPECT_EQ(find::text("Route 3").count(), 1u);
  EXPECT_EQ(find::text("Germany \u00B7 Berlin").count(), 1u);
  // The texts given in show() are "Entry", "Main exit" and "Exit"; the card draws them in
  // capitals. "EXIT" is found once although "MAIN EXIT" contains it, so the finder compares whole
  // texts.
  for (const char* role : {"ENTRY", "MAIN EXIT", "EXIT"}) EXPECT_EQ(find::text(role).count(), 1u) << role;
  EXPECT_EQ(find::text("1").count(), 1u);
  EXPECT_EQ(find::text("3").count(), 1u);
  EXPECT_EQ(find::text("Tap to change").count(), 1u);
}

TEST_F(OrderPlanCardTest, RolesFollowThePlaceInTheRoute) {
  struct Case {
    int index;
    bool ownedEntry;
    const char* role;
  };
  // An owned entry is not among the picks, so the roles move up by one: index 0 is then the main
  // exit, the role index 1 has otherwise, and index 1 becomes a plain exit.
  for (const Case& c : {Case{0, false, "best_location_plan_entry"}, Case{1, false, "best_location_plan_main"},
                        Case{2, false, "best_location_plan_exit"}, Case{0, true, "best_location_plan_main"},
                        Case{1, true, "best_location_plan_exit"}}) {
    EXPECT_EQ(OrderPlanCard::roleKey(c.index, c.ownedEntry), c.role) << c.index << " " << c.ownedEntry;
  }
}

TEST_F(OrderPlanCardTest, TapsSelectRemoveAndToggleAdding) {
  show(props(threePicks()));
  // Select and remove are tapped on different rows, so a mixed-up index or callback would show.
  // That selected ends as just {2} also proves that the remove button on row 1 does not select its
  // row.
  tester.tap(find::byKey(key("order-plan-pick-2")));
  tester.tap(find::byKey(key("order-plan-remove-1")));
  tester.tap(find::byKey(key("order-plan-add")));
  EXPECT_EQ(selected, std::vector<int>{2});
  EXPECT_EQ(removed, std::vector<int>{1});
  EXPECT_EQ(toggles, 1);
}

TEST_F(OrderPlanCardTest, HighlightFollowsTheSelectionAndGoesWhileAdding) {
  OrderPlanCardProps p = props(threePicks());
  p.selectedIndex = 1;
  show(p);
  EXPECT_FALSE(highlighted(0));
  EXPECT_TRUE(highlighted(1));
  // selectedIndex stays 1: the adding flag alone takes the highlight away, as the next location
  // chosen will be a new pick and not a change of row 1.
  p.adding = true;
  show(p);
  EXPECT_FALSE(highlighted(1));
  EXPECT_EQ(find::text("Pick the next").count(), 1u);
  EXPECT_EQ(find::text("Cancel").count(), 1u);
}

TEST_F(OrderPlanCardTest, FlagOnlyForTwoLetterCodes) {
  std::vector<LocationPair> picks = threePicks();
  // An empty code and a three-letter one draw no flag, which leaves the one of the first pick. Its
  // "DE" reaches the flag widget as "de".
  picks[1].country.flag = "";
  picks[2].country.flag = "FRA";
  show(props(picks));
  EXPECT_EQ(find::byType<ServicePlaceFlag>().count(), 1u);
  EXPECT_EQ(tester.widget<ServicePlaceFlag>(find::byType<ServicePlaceFlag>()).props.countryCode, "de");
}

TEST_F(OrderPlanCardTest, NoAddButtonAtTwentyPicks) {
  std::vector<LocationPair> picks;
  // Nineteen picks still leave room for one more, so the add button is there; the twentieth takes
  // it away. Keys count from zero, so "order-plan-pick-19" below is the twentieth row, which is
  // still drawn.
  for (int i = 0; i < 19; ++i) picks.push_back(place("c" + std::to_string(i), "DE", "Germany", "x", "X"));
  show(props(picks));
  EXPECT_EQ(find::byKey(key("order-plan-add")).count(), 1u);
  picks.push_back(place("last", "NL", "Netherlands", "ams", "Amsterdam"));
  show(props(picks));
  EXPECT_EQ(find::byKey(key("order-plan-add")).count(), 0u);
  EXPECT_EQ(find::byKey(key("order-plan-pick-19")).count(), 1u);
}

// Shows the card in each look, once as it stands and once while adding, with the second pick
// selected. The select, remove and add callbacks are left out because nothing is tapped.
TEST(OrderPlanCardScreens, EnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    screen_testing::AppScreen screen(look);
    for (const bool adding : {false, true}) {
      std::vector<LocationPair> picks = threePicks();
      // Only Germany gets an Arabic name. The other names exist in English alone, so the Arabic
      // picture has rows with and without a translated name.
      picks[0].country.names.push_back({.lang = "ar", .name = "ألمانيا"});
      // The label callbacks keep their own copy of the language and so do not depend on the loop's
      // variables while the card is on the screen.
      const std::string language = look.language;
      screen.show(PrimaryBackground::create(
          {.child = ui::Padding::create(
               {.padding = ui::EdgeInsets::fromLTRB(16, 48, 16, 16),
                .child = ui::SingleChildScrollView::create({.child = OrderPlanCard::create(
                                                                {.picks = picks,
                                                                 .selectedIndex = 1,
                                                                 .adding = adding,
                                                                 .countryLabel = [language](const VpnCountry& c) {
                                                                   return c.displayName(language);
                                                                 },
                                                                 .cityLabel = [language](const VpnCity& c) {
                                                                   return c.displayName(language);
                                                                 }})})})}));
      // Laying out the card comes first, so that its images are asked for; after they have
      // arrived, the second settling draws them before the picture is taken.
      screen.tester().pumpAndSettle();
      screen.waitForImages();
      screen.tester().pumpAndSettle();
      screen.screenshot(adding ? "order_plan_card_adding" : "order_plan_card");
      // A navigator keeps its first home page: the next card goes under a fresh one.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
    }
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
