// Flow C's checks page through the tester on virtual time: the checks, speed and address
// rows and the ladder as the engine's view has them, the page following every change the
// engine tells, the soon strip and the sign-in offers for a guest only, its screen events
// (C3, C4 once, C6 once), the actions with the page's own context, and the page without a
// test drive.

#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/features/nopay/flow_c/checks/nopay_c_checks_list.h"
#include "app/features/nopay/flow_c/checks/nopay_c_connection_card.h"
#include "app/features/nopay/flow_c/checks/nopay_c_ladder_bars.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_strips.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_check_sheet.h"
#include "app/features/nopay/flow_c/checks/tests/checks_page_fixture.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace checks_page_testing;
using Page = NopayCChecksPage;

class NopayCChecksPageTest : public ::testing::Test {
 protected:
  // Tall enough that the whole page shows without scrolling.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 1500}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
  StandInChecks kit;
  int keeps = 0;
  int signIns = 0;
  std::vector<ui::BuildContext*> actionContexts;
  std::optional<NopayCChecksOpened> opened;

  void open(NopayHomeView view) {
    f.engine->shown = std::move(view);
    f.showHome();
    opened = showNopayCChecksPage(
        f.home(), f.engine, kit.checks(),
        [this](ui::BuildContext& c) {
          ++keeps;
          actionContexts.push_back(&c);
        },
        [this](ui::BuildContext& c) {
          ++signIns;
          actionContexts.push_back(&c);
        });
    f.settle();
  }
  void show(NopayHomeView view) {
    f.engine->show(std::move(view));
    f.settle();
  }
  std::string c(const std::string& key, const toolkit::l10n::Args& args = {}) { return npBcTr(f.texts(), key, args); }
  std::string a(const std::string& key, const toolkit::l10n::Args& args = {}) { return npTr(f.texts(), key, args); }
  std::vector<std::string> screens() const {
    std::vector<std::string> ids;
    for (const auto& e : f.engine->named("nopay_screen_shown")) ids.push_back(e.props.value("screen", ""));
    return ids;
  }
  bool inRow(const std::string& row, const ui::Finder& what) const {
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(detail::ChecksList::kRowKeyPrefix + row)), what))
                .empty();
  }
  bool rowMark(const std::string& row, const char* mark) const { return inRow(row, ui::find::byKey(key(mark))); }
  std::string countdown() const {
    return tester.widget<ui::Semantics>(ui::find::byKey(key(detail::ConnectionCard::kCountdownKey))).props.label;
  }
  const detail::Segment& bar(int n) const {
    return tester.widget<detail::Segment>(ui::find::byKey(key(detail::Ladder::kBarKeyPrefix + std::to_string(n))));
  }
  double barWidth(int n) const {
    return tester.getSize(ui::find::byKey(key(detail::Ladder::kBarKeyPrefix + std::to_string(n)))).width;
  }
};

TEST_F(NopayCChecksPageTest, ListsEveryCheckWithItsStateAndPassedTimes) {
  open(flowC(1, 200));
  ASSERT_TRUE(f.shows(Page::kKey));
  // Times only after checks that passed: foreign 1250 ms rounds to 1.3 s, video 840 to 0.8.
  EXPECT_TRUE(inRow("foreign", ui::find::text(a("check_foreign") + " " + c("sec", {{"s", "1.3"}}))));
  EXPECT_TRUE(inRow("video", ui::find::text(a("check_video") + " " + c("sec", {{"s", "0.8"}}))));
  EXPECT_TRUE(inRow("social", ui::find::text(a("check_social"))));
  EXPECT_TRUE(inRow("messenger", ui::find::text(a("check_messenger"))));
  EXPECT_TRUE(rowMark("foreign", detail::ChecksList::kOkMark));
  EXPECT_TRUE(rowMark("social", detail::ChecksList::kFailedMark));
  EXPECT_TRUE(rowMark("messenger", detail::ChecksList::kPendingMark));
  // The home country's direct check: its name with the country, the note under it.
  EXPECT_TRUE(inRow("ru_direct", ui::find::text(npCheckName(f.texts(), NopayCheckCategory::localDirect, "Russia"))));
  EXPECT_TRUE(inRow("ru_direct", ui::find::text(c("c3_direct_note"))));
  EXPECT_TRUE(rowMark("ru_direct", detail::ChecksList::kOkMark));
  // Speed still measuring; the address with the exit's country.
  EXPECT_TRUE(inRow("speed", ui::find::text(c("c3_speed_measuring"))));
  EXPECT_TRUE(inRow("address", ui::find::text("Germany")));

  // The rows keep the chips' order.
  std::vector<double> tops;
  for (const char* row : {"foreign", "video", "social", "messenger", "ru_direct", "speed", "address"}) {
    tops.push_back(tester.getTopLeft(ui::find::byKey(key(detail::ChecksList::kRowKeyPrefix + std::string(row)))).dy);
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
}

TEST_F(NopayCChecksPageTest, FollowsTheEnginesView) {
  open(flowC(1, 200));
  EXPECT_EQ(countdown(), "03:20");
  EXPECT_TRUE(f.showsText(c("c3_of", {{"total", "05:00"}})));
  EXPECT_TRUE(f.showsText(c("c3_connected")));

  NopayHomeView next = withBc(flowC(1, 199), [](NopayBcView& bc) { bc.mbps = 48; });
  next.look = NopayTunnelLook::connecting;
  next.chips[3].state = NopayChipState::unverified;
  next.chips[1].state = NopayChipState::failed;
  show(next);
  EXPECT_EQ(countdown(), "03:19");
  EXPECT_TRUE(f.showsText(a("row_connecting")));
  EXPECT_TRUE(inRow("speed", ui::find::text(c("c3_mbps", {{"n", "48"}}))));
  EXPECT_TRUE(rowMark("messenger", detail::ChecksList::kUnverifiedMark));
  // A failed check shows no time, though the view still has one.
  EXPECT_TRUE(inRow("video", ui::find::text(a("check_video"))));
  EXPECT_TRUE(rowMark("video", detail::ChecksList::kFailedMark));

  // The whole time of a stage is never shown below the time left.
  show(withBc(flowC(1, 400), [](NopayBcView& bc) { bc.stageSeconds = 300; }));
  EXPECT_TRUE(f.showsText(c("c3_of", {{"total", "06:40"}})));
}

TEST_F(NopayCChecksPageTest, RouteLineForAPairAndASingleRoute) {
  NopayHomeView pair = flowC(1, 200);
  pair.entry = NopayPlace{.country = "RU", .countryName = "Russia", .cityName = ""};
  open(pair);
  // No city: the entry's country names it.
  EXPECT_TRUE(f.showsText(c("c3_entry", {{"city", "Russia"}})));
  EXPECT_FALSE(f.showsText(c("c3_draxo")));
  EXPECT_TRUE(f.showsText("Germany · Frankfurt"));

  pair.entry->cityName = "Moscow";
  show(pair);
  EXPECT_TRUE(f.showsText(c("c3_entry", {{"city", "Moscow"}})));

  show(flowC(1, 200));
  EXPECT_TRUE(f.showsText(c("c3_draxo")));
}

TEST_F(NopayCChecksPageTest, LadderFillsAndSizesByStage) {
  // First stage, 100 of 300 s used: bar 1 a third full, the rest empty; the bars share
  // the room in proportion to 5 and 25 minutes.
  open(flowC(1, 200));
  EXPECT_NEAR(bar(1).props.fill, 1.0 / 3, 1e-9);
  EXPECT_EQ(bar(2).props.fill, 0);
  EXPECT_EQ(bar(3).props.fill, 0);
  EXPECT_FALSE(bar(1).outlineShown());
  EXPECT_TRUE(bar(2).outlineShown());
  EXPECT_TRUE(bar(3).outlineShown());
  const double usable = barWidth(1) + barWidth(2) + barWidth(3);
  EXPECT_NEAR(barWidth(3), 0.15 * usable, 1e-6);
  EXPECT_NEAR(barWidth(1) * 25, barWidth(2) * 5, 1e-6);
  EXPECT_TRUE(f.showsText(c("c3_stage1_now", {{"m", "5"}})));
  EXPECT_TRUE(f.showsText(c("c3_stage2", {{"m", "25"}})));
  EXPECT_TRUE(f.showsText(c("c3_forever")));

  // Second stage, 600 of 1500 s used: bar 1 full, bar 2 at 0.4 and no longer outlined.
  show(withBc(flowC(2, 900), [](NopayBcView& bc) { bc.stageSeconds = 1500; }));
  EXPECT_EQ(bar(1).props.fill, 1);
  EXPECT_NEAR(bar(2).props.fill, 0.4, 1e-9);
  EXPECT_FALSE(bar(2).outlineShown());
  EXPECT_TRUE(f.showsText(c("c3_stage1", {{"m", "5"}})));
  EXPECT_TRUE(f.showsText(c("c3_stage2_now", {{"m", "25"}})));

  // A second session allowed nothing more: no stage seconds, so nothing used of them.
  show(withBc(flowC(2, 0), [](NopayBcView& bc) { bc.stageSeconds.reset(); }));
  EXPECT_EQ(bar(2).props.fill, 0);
  EXPECT_FALSE(f.showsText(c("c3_of", {{"total", "00:00"}})));
}

TEST_F(NopayCChecksPageTest, SoonStripFromTheLastMinuteRecordedOnce) {
  open(flowC(1, 61));
  EXPECT_FALSE(f.shows(Page::kStripKey));
  EXPECT_EQ(screens(), std::vector<std::string>{"C3"});

  show(flowC(1, 60));
  ASSERT_TRUE(f.shows(Page::kStripKey));
  EXPECT_TRUE(f.showsText(c("c4_strip", {{"m", "25"}})));
  for (std::int64_t left = 59; left > 50; --left) show(flowC(1, left));
  EXPECT_EQ(screens(), (std::vector<std::string>{"C3", "C4"}));

  f.tapKey(detail::SoonStrip::kSignInKey);
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(keeps, 0);
}

TEST_F(NopayCChecksPageTest, SignInOffersOnlyForAGuestInTheFirstStage) {
  struct Case {
    const char* name;
    NopayHomeView view;
    bool strip;
    bool more;
  };
  NopayHomeView signedIn = flowC(1, 30);
  signedIn.signedIn = true;
  NopayHomeView paused = flowC(1, 30);
  paused.stage = NopayHomeStage::vpnOff;
  const std::vector<Case> cases = {
      {"guest, last minute", flowC(1, 30), true, true},
      {"guest, early", flowC(1, 200), false, true},
      {"signed in", signedIn, false, false},
      {"guest, tunnel off", paused, false, true},
      {"second stage", flowC(2, 30), false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    open(k.view);
    EXPECT_EQ(f.shows(Page::kStripKey), k.strip);
    EXPECT_EQ(f.shows(Page::kMoreKey), k.more);
    opened->route->navigator()->removeRoute(opened->route);
    f.settle();
  }
}

TEST_F(NopayCChecksPageTest, SecondStageRecordedOnceWhetherOpenedInItOrEntered) {
  open(flowC(1, 100));
  show(flowC(2, 1500, 1500));
  show(flowC(2, 1499, 1500));
  show(flowC(2, 1498, 1500));
  EXPECT_EQ(screens(), (std::vector<std::string>{"C3", "C6"}));

  f.engine->events.clear();
  opened->route->navigator()->removeRoute(opened->route);
  f.settle();
  open(flowC(2, 1000, 1500));
  show(flowC(2, 999, 1500));
  EXPECT_EQ(screens(), std::vector<std::string>{"C6"});
}

TEST_F(NopayCChecksPageTest, ActionsRunWithThePagesContext) {
  open(flowC(1, 200));
  ASSERT_TRUE(f.shows(Page::kKeepKey));
  EXPECT_TRUE(f.showsText(upperCased(a("cta_keep"))));
  f.tapKey(Page::kKeepKey);
  f.tapKey(Page::kMoreKey);
  EXPECT_EQ(keeps, 1);
  EXPECT_EQ(signIns, 1);
  ASSERT_EQ(actionContexts.size(), 2u);
  // The page's own context: its navigator is the one the page is pushed on, below it the page.
  for (ui::BuildContext* context : actionContexts) {
    EXPECT_NE(context, &f.home());
    EXPECT_EQ(&ui::Navigator::of(*context), &ui::Navigator::of(f.home()));
  }
  EXPECT_EQ(opened->route->settings().name, Page::kRouteName);
  EXPECT_TRUE(opened->route->isActive());
}

TEST_F(NopayCChecksPageTest, BackArrowClosesThePage) {
  open(flowC(1, 200));
  EXPECT_FALSE(opened->closed.isReady());
  f.tapKey(Page::kBackKey);
  EXPECT_FALSE(f.shows(Page::kKey));
  EXPECT_TRUE(opened->closed.isReady());
  EXPECT_FALSE(opened->route->isActive());
}

TEST_F(NopayCChecksPageTest, CustomButtonOpensTheSheetWithTheKitsChecks) {
  kit.spend(2);
  open(flowC(1, 200));
  f.tapKey(Page::kCustomKey);
  ASSERT_TRUE(f.shows(NopayCustomCheckBody::kKey));
  EXPECT_TRUE(f.showsText(c("c3_custom_left", {{"n", "3"}})));
}

TEST_F(NopayCChecksPageTest, WithoutATestDriveShowsTheEmptyView) {
  auto off = std::make_shared<NopayEngineOff>();
  f.showHome();
  showNopayCChecksPage(f.home(), off, {}, {}, {}).closed.ignore();
  f.settle();
  ASSERT_TRUE(f.shows(Page::kKey));
  EXPECT_EQ(countdown(), "00:00");
  EXPECT_TRUE(f.showsText(c("c3_stage1_now", {{"m", "10"}})));
  EXPECT_TRUE(f.showsText(c("c3_stage2", {{"m", "25"}})));
  EXPECT_FALSE(f.shows(detail::ChecksList::kRowKeyPrefix + std::string("foreign")));
  EXPECT_TRUE(f.shows(detail::ChecksList::kRowKeyPrefix + std::string("speed")));
  // No kit: the sheet allows no check.
  f.tapKey(Page::kCustomKey);
  EXPECT_TRUE(f.showsText(c("c3_custom_none")));
  // Pressing keep without an action does nothing.
  f.escape();
  f.tapKey(Page::kKeepKey);
  EXPECT_TRUE(f.shows(Page::kKey));
}

}  // namespace
}  // namespace korvel::app
