// What the checks page derives from the home view: the stage and minutes with and without the
// flow B/C part, the soon and more flags at their edges, the ladder's bars for a width
// (progress, fills, proportional widths, degenerate widths and minutes), and a check's time
// rounded to tenths with the language's decimal point.

#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/flow_c/checks/tests/checks_page_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace checks_page_testing;

TEST(NopayCPageValuesTest, StageAndMinutesFromTheFlowBcPartElseDefaults) {
  const NopayCPageValues none = NopayCPageValues::of(NopayHomeView::hidden());
  EXPECT_EQ(none.stage, 1);
  EXPECT_EQ(none.m1, 10);
  EXPECT_EQ(none.m2, 25);
  EXPECT_EQ(none.remaining, 0);
  EXPECT_FALSE(none.stageSeconds);
  EXPECT_FALSE(none.soon);
  EXPECT_TRUE(none.more);

  NopayHomeView withoutBc = flowC(1, 30);
  withoutBc.bcView.reset();
  withoutBc.minutes = 7;
  EXPECT_EQ(NopayCPageValues::of(withoutBc).m1, 7);

  const NopayCPageValues two = NopayCPageValues::of(withBc(flowC(2, 30, 900), [](NopayBcView& bc) {
    bc.minutes = 5;
    bc.stage2Minutes = 26;
  }));
  EXPECT_EQ(two.stage, 2);
  EXPECT_EQ(two.m1, 5);
  EXPECT_EQ(two.m2, 26);
  EXPECT_EQ(two.stageSeconds, 900);
}

TEST(NopayCPageValuesTest, SoonOnlyInAGuestsLastMinuteOfARunningFirstStage) {
  struct Case {
    const char* name;
    NopayHomeView view;
    bool soon;
    bool more;
  };
  NopayHomeView signedIn = flowC(1, 10);
  signedIn.signedIn = true;
  NopayHomeView picking = flowC(1, 10);
  picking.stage = NopayHomeStage::picking;
  NopayHomeView unknownTime = flowC(1, 10);
  unknownTime.remainingSeconds.reset();
  const std::vector<Case> cases = {
      {"61 s", flowC(1, 61), false, true},
      {"60 s", flowC(1, 60), true, true},
      {"0 s", flowC(1, 0), true, true},
      {"not connected yet (stage 0)", flowC(0, 30), true, true},
      {"second stage", flowC(2, 30), false, false},
      {"signed in", signedIn, false, false},
      {"not running", picking, false, true},
      // Without a known time the time left counts as 0.
      {"time unknown", unknownTime, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayCPageValues v = NopayCPageValues::of(c.view);
    EXPECT_EQ(v.soon, c.soon);
    EXPECT_EQ(v.more, c.more);
  }
}

TEST(NopayCLadderShapeTest, ProgressAndFills) {
  struct Case {
    const char* name;
    int stage;
    std::int64_t left;
    std::optional<std::int64_t> stageSeconds;
    double progress;
    std::array<double, 3> fills;
  };
  const std::vector<Case> cases = {
      {"first stage, a quarter used", 1, 225, 300, 0.25, {0.25, 0, 0}},
      {"first stage, more left than allowed", 1, 400, 300, 0, {0, 0, 0}},
      {"first stage, over", 1, 0, 300, 1, {1, 0, 0}},
      {"second stage, 40 % used", 2, 900, 1500, 0.4, {1, 0.4, 0}},
      {"second session with nothing allowed", 2, 0, std::nullopt, 0, {1, 0, 0}},
      {"one second allowed", 1, 0, 1, 1, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayCPageValues v{.stage = c.stage, .stageSeconds = c.stageSeconds, .m1 = 5, .m2 = 25, .remaining = c.left};
    const NopayCLadderShape shape = NopayCLadderShape::of(v, 400);
    EXPECT_DOUBLE_EQ(shape.progress, c.progress);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(shape.fills[i], c.fills[i]) << "bar " << i + 1;
  }
}

TEST(NopayCLadderShapeTest, WidthsShareTheRoomByMinutes) {
  NopayCPageValues v{.m1 = 5, .m2 = 25};
  NopayCLadderShape shape = NopayCLadderShape::of(v, 412);
  // 400 usable: paid 60, the stages 340 in 5 : 25.
  EXPECT_DOUBLE_EQ(shape.widths[2], 60);
  EXPECT_DOUBLE_EQ(shape.widths[0], 340.0 * 5 / 30);
  EXPECT_DOUBLE_EQ(shape.widths[0] + shape.widths[1], 340);

  // Too narrow for the gaps: no negative bars.
  shape = NopayCLadderShape::of(v, 8);
  for (double w : shape.widths) EXPECT_EQ(w, 0);

  // Stages without minutes share the room evenly rather than dividing by zero.
  shape = NopayCLadderShape::of(NopayCPageValues{.m1 = 0, .m2 = 0}, 112);
  EXPECT_DOUBLE_EQ(shape.widths[0], 42.5);
  EXPECT_DOUBLE_EQ(shape.widths[1], 42.5);
}

TEST(NopayCSecondsTest, TenthsRoundedWithTheLanguagesDecimalPoint) {
  const auto en = screen_testing::shippedTexts("en");
  const auto de = screen_testing::shippedTexts("de");
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {1250, "1.3"}, {1249, "1.2"}, {840, "0.8"}, {0, "0.0"}, {999, "1.0"}, {12340, "12.3"}, {-5, "0.0"}};
  for (const auto& [ms, s] : cases) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(nopayCSeconds(*en, ms), npBcTr(*en, "sec", {{"s", s}}));
  }
  EXPECT_EQ(nopayCSeconds(*de, 1250), npBcTr(*de, "sec", {{"s", "1,3"}}));
}

}  // namespace
}  // namespace korvel::app
