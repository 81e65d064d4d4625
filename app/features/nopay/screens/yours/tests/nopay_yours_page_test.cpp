// The yours page: its words for a connected and a ready VPN with and without local direct,
// the screen event, the bought location's row, and its button closing it.

#include "app/features/nopay/screens/yours/nopay_yours_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons/location_tile.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Page = NopayYoursPage;

// The fullest plan, with every field the row reads filled in; the other plans in these tests are
// made by taking something away from it.
NopayOrderPlan pairPlan() {
  NopayOrderPlan plan;
  plan.pair = true;
  plan.country = "DE";
  plan.countryName = "Germany";
  plan.cityName = "Frankfurt";
  plan.entryCityName = "Moscow";
  return plan;
}

// Clears the entry city along with the pair flag, so a test that wants the odd mix of a single
// plan with an entry city has to set it itself.
NopayOrderPlan singlePlan() {
  NopayOrderPlan plan = pairPlan();
  plan.pair = false;
  plan.entryCityName = "";
  return plan;
}

class NopayYoursPageTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  // Must follow the tester, which it refers to and pumps once more in its destructor.
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // Shows the home route afresh, pushes the page over it and lets the transition end, so callers
  // can look at the page at once. The future stays open until the page is popped.
  async::Future<void> open(NopayOrderPlan plan, bool switched, bool direct) {
    f.showHome();
    async::Future<void> closed = showNopayYoursPage(f.home(), f.engine, std::move(plan), switched, direct);
    f.settle();
    return closed;
  }
  // Expected words are read from the shipped English texts, so rewording a text does not break
  // these tests but picking the wrong key does.
  std::string a4(const char* key) { return f.texts().tr(std::string("nopay.a4.") + key); }
  // Finds the tile anew on each call, so it reflects the page that is open at that moment.
  const LocationTileProps& row() { return tester.widget<LocationTile>(ui::find::byKey(key(Page::kRowKey))).props; }
};

TEST_F(NopayYoursPageTest, TellsWhetherTheVpnIsConnectedAndWhetherTrafficGoesDirect) {
  struct Case {
    bool switched;
    bool direct;
    std::string text;
    std::string state;
  };
  // All four combinations of the two flags. The recorded state follows switched alone; direct
  // changes the text and the tile, not the event.
  const std::vector<Case> cases = {
      {true, false, a4("yours_text"), "switched"},
      {true, true, a4("yours_text") + " " + a4("yours_text_direct"), "switched"},
      {false, false, a4("yours_text_ready"), "ready"},
      {false, true, a4("yours_text_ready") + " " + a4("yours_text_direct"), "ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state + (c.direct ? " direct" : ""));
    f.engine->events.clear();
    async::Future<void> closed = open(singlePlan(), c.switched, c.direct);
    ASSERT_TRUE(f.shows(Page::kKey));
    EXPECT_TRUE(f.showsText(a4("yours_title")));
    // Compares the widget's whole string, so a missing or an unwanted sentence on direct traffic
    // fails, which a search for part of the text could miss.
    EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(Page::kTextKey))).props.data, c.text);
    EXPECT_EQ(row().splitTunneling, c.direct);
    // Exactly one event means that opening the page reported the screen once and nothing else. It
    // holds per case because the events are cleared before each one.
    ASSERT_EQ(f.engine->events.size(), 1u);
    EXPECT_EQ(f.engine->events[0].name, "nopay_screen_shown");
    EXPECT_EQ(f.engine->events[0].props, (json::Json{{"screen", "A8"}, {"state", c.state}}));
    // Closing through the button also clears the way for the next case, which opens its page over
    // the home route again.
    f.tapKey(Page::kGoKey);
    EXPECT_TRUE(closed.isReady());
    EXPECT_FALSE(f.shows(Page::kKey));
  }
}

TEST_F(NopayYoursPageTest, IsPushedUnderItsRouteName) {
  open(singlePlan(), true, false).ignore();
  // The home route's context belongs to the same navigator, whose current route is now the pushed
  // page.
  const ui::RoutePtr top = ui::Navigator::of(f.home()).currentRoute();
  ASSERT_NE(top, nullptr);
  // The name is spelled out instead of taken from kRouteName, so a change of the constant is
  // noticed here.
  EXPECT_EQ(top->settings().name, "Nopay Yours Page");
}

TEST_F(NopayYoursPageTest, TheRowShowsTheBoughtLocation) {
  open(pairPlan(), true, true).ignore();
  EXPECT_EQ(row().title, "Germany");
  EXPECT_EQ(row().city, "Frankfurt");
  // The tile receives the finished sentence around "Moscow", not the bare city that the row holds.
  EXPECT_EQ(row().entryLine, npTr(f.texts(), "row_entry", {{"city", "Moscow"}}));
  EXPECT_EQ(row().countryCode, "de");
  EXPECT_FALSE(row().onPressed) << "taps do nothing";
}

TEST(NopayYoursRowTest, LeavesOutWhatThePlanDoesNotKnow) {
  struct Case {
    const char* name;
    NopayOrderPlan plan;
    NopayYoursRow row;
  };
  NopayOrderPlan noCity = singlePlan();
  noCity.cityName = "";
  NopayOrderPlan longCode = singlePlan();
  longCode.country = "DEU";
  NopayOrderPlan pairWithoutEntry = pairPlan();
  pairWithoutEntry.entryCityName = "";
  // The reverse of the pair without an entry city: the name is there but the pair flag is off, and
  // the flag wins.
  NopayOrderPlan singleWithEntry = singlePlan();
  singleWithEntry.entryCityName = "Moscow";
  // Each expected row lists title, city, entry city and flag in that order. In every case but the
  // first, one or more of the last three is absent.
  const std::vector<Case> cases = {
      {"pair", pairPlan(), {"Germany", "Frankfurt", "Moscow", "de"}},
      {"single", singlePlan(), {"Germany", "Frankfurt", std::nullopt, "de"}},
      {"no city", noCity, {"Germany", std::nullopt, std::nullopt, "de"}},
      {"three-letter code", longCode, {"Germany", "Frankfurt", std::nullopt, std::nullopt}},
      {"pair without an entry city", pairWithoutEntry, {"Germany", "Frankfurt", std::nullopt, "de"}},
      {"single with an entry city", singleWithEntry, {"Germany", "Frankfurt", std::nullopt, "de"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's defaulted comparison covers all its fields, so a value that should have been left
    // out fails just as a wrong one does.
    EXPECT_EQ(nopayYoursRow(c.plan), c.row);
  }
}

TEST(NopayYoursPageScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // English and Arabic give a left-to-right and a right-to-left layout of the same page.
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const bool switched : {true, false}) {
      SCOPED_TRACE(look.name() + (switched ? " switched" : " ready"));
      // One size on each side of the 500 px mark above which takeSheetShot adds "_wide" to the
      // name, so the two pictures do not share one.
      for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1100, 720}}) {
        // Direct is set to the opposite of switched, so two pictures show both body texts and the
        // page with and without the extra sentence, without drawing all four combinations.
        takeSheetShot(look, size, switched ? "nopay_yours" : "nopay_yours_ready", [switched](SheetFixture& f) {
          showNopayYoursPage(f.home(), f.engine, pairPlan(), switched, /*direct=*/!switched).ignore();
        });
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
