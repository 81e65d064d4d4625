// The picking page through the tester against a scripted engine, on virtual time: what it
// shows at each stage of a single and a pair pick as the engine's view changes, the screens
// it records, minimise, the stop with its confirmation (declined, confirmed, tapped twice,
// the page gone underneath), the all-probes sheet, the switched-off engine, and the page
// closing when the start ends.

#include "app/features/nopay/screens/picking/nopay_picking_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/picking/nopay_pick_scheme.h"
#include "app/features/nopay/screens/picking/nopay_probe_list.h"
#include "app/features/nopay/screens/picking/tests/picking_fixture.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace picking_testing;
using Page = NopayPickingPage;
using nopay_picking::ProbeList;

class NopayPickingPageTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  std::string tr(const char* key, toolkit::l10n::Args args = {}) { return npTr(f.texts(), key, args); }

  // The page opened over the home route on a start whose view is `view`.
  std::shared_ptr<ui::PageRoute> open(NopayHomeView view) {
    f.engine->shown = std::move(view);
    f.showHome();
    std::shared_ptr<ui::PageRoute> route = showNopayPickingPage(f.home(), f.engine);
    f.settle();
    return route;
  }
  void show(NopayHomeView view) {
    f.engine->show(std::move(view));
    f.settle();
  }
  std::vector<std::string> screens() const {
    std::vector<std::string> out;
    for (const Event& e : f.engine->named("nopay_screen_shown")) out.push_back(e.props.value("screen", ""));
    return out;
  }
  std::vector<std::string> taps() const {
    std::vector<std::string> out;
    for (const Event& e : f.engine->named("nopay_tap")) out.push_back(e.props.value("target", ""));
    return out;
  }
  // The stop link's action called as a tap would call it (also while a dialog covers it).
  void pressStop() {
    tester.widget<SecondaryTextButton>(ui::find::byKey(key(Page::kStopKey))).props.onPressed();
    f.settle();
  }
  double topOf(const std::string& text) { return tester.getRect(ui::find::text(text)).top; }
};

TEST_F(NopayPickingPageTest, OpensOverHomeUnderItsRouteNameAndRecordsItsScreen) {
  std::shared_ptr<ui::PageRoute> route = open(picking(searching({single(kDe), single(kNl)})));
  EXPECT_TRUE(f.shows(Page::kPageKey));
  EXPECT_EQ(route->settings().name, "Nopay Picking Page");
  EXPECT_TRUE(route->isCurrent());
  EXPECT_EQ(screens(), (std::vector<std::string>{"A3"}));
  EXPECT_TRUE(f.showsText(tr("pick_header")));
  EXPECT_TRUE(f.showsText(tr("pick_title")));
  EXPECT_TRUE(f.showsText("Russia"));  // where the user is
  EXPECT_TRUE(f.showsText(tr("pick_not_counting")));
  EXPECT_TRUE(f.shows(Page::kStopKey));
  // The minimise button and the scheme say what they are.
  EXPECT_EQ(tester.widget<PrimaryIconButton>(ui::find::byKey(key(Page::kCloseKey))).props.tooltip, tr("pick_minimize"));
  EXPECT_EQ(tester.widget<ui::Semantics>(ui::find::byKey(key(nopay_picking::Scheme::kKey))).props.label,
            tr("pick_header"));
}

TEST_F(NopayPickingPageTest, RedrawsTheSearchAsTheFeedReportsAnswers) {
  open(picking(searching({single(kDe), single(kNl), single(kFi), entryRow(kRu)})));
  // Entry candidates never count in the list.
  EXPECT_TRUE(f.showsText(tr("pick_progress", {{"done", "0"}, {"total", "3"}})));
  show(picking(searching({single(kDe, true, 40), single(kNl, false), single(kFi), entryRow(kRu, true, 5)})));
  EXPECT_TRUE(f.showsText(tr("pick_progress", {{"done", "2"}, {"total", "3"}})));
  EXPECT_FALSE(f.shows(ProbeList::kPillKey));

  // Every candidate answered: the pill with the slowest time, the working rows, no link
  // while the list shows every single row... here one failed row is left out.
  show(picking(
      allAnswered({single(kDe, true, 40), single(kNl, false, 1240), single(kFi, true, 130), entryRow(kRu, true, 5)})));
  EXPECT_FALSE(f.shows(ProbeList::kProgressKey));
  EXPECT_TRUE(f.showsText(tr("pick_answered", {{"ok", "2"}, {"total", "3"}, {"sec", "1.2"}})));
  EXPECT_TRUE(f.showsText("Germany · Frankfurt"));
  EXPECT_TRUE(f.showsText("Finland · Helsinki"));
  EXPECT_FALSE(f.showsText("Netherlands · Amsterdam"));
  EXPECT_TRUE(f.showsText(tr("ms", {{"ms", "40"}})));
  EXPECT_LT(topOf("Germany · Frankfurt"), topOf("Finland · Helsinki"));  // fastest first
  EXPECT_TRUE(f.shows(ProbeList::kShowAllKey));
  EXPECT_TRUE(f.showsText(tr("pick_show_all", {{"n", "3"}})));
  EXPECT_TRUE(f.showsText(tr("pick_step_connect_any")));

  // The exit chosen and being connected: it leads the list, its step names it.
  NopayPickView connecting = allAnswered({single(kDe, true, 40), single(kNl, false, 1240), single(kFi, true, 130)});
  connecting.exit = kFi;
  show(picking(connecting));
  EXPECT_LT(topOf("Finland · Helsinki"), topOf("Germany · Frankfurt"));
  EXPECT_TRUE(f.showsText(tr("pick_step_connect", {{"place", "Finland · Helsinki"}})));
  EXPECT_TRUE(f.showsText(tr("pick_choose_single")));
  EXPECT_TRUE(f.showsText(tr("pick_checking")));
  EXPECT_EQ(screens(), (std::vector<std::string>{"A3"}));
}

TEST_F(NopayPickingPageTest, ThePillCountsWorkingAnswersAndKnowsTheSlowestOnlyWhenAllAnswered) {
  struct Case {
    std::string name;
    NopayPickView pick;
    std::string pill;
    bool showAll;
  };
  NopayPickView noneWork = allAnswered({single(kDe, false), single(kNl, false, 900), single(kFi, false)});
  noneWork.exit = kNl;
  // A switch to a pair ends the search before every probe answered: no slowest time.
  NopayPickView switched = searching({single(kDe, true, 40), single(kNl), entryRow(kRu)});
  switched.answered = true;
  switched.pair = true;
  const std::vector<Case> cases = {
      {"none working", noneWork, tr("pick_none_answered", {{"ok", "0"}, {"total", "3"}}), true},
      {"switched to a pair", switched, tr("pick_none_answered", {{"ok", "1"}, {"total", "2"}}), true},
      {"all shown", allAnswered({single(kDe, true, 40), single(kNl, true, 99)}),
       tr("pick_answered", {{"ok", "2"}, {"total", "2"}, {"sec", "0.1"}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<ui::PageRoute> route = open(picking(c.pick));
    EXPECT_TRUE(f.showsText(c.pill));
    EXPECT_EQ(f.shows(ProbeList::kShowAllKey), c.showAll);
    closeNopayPickingPage(route);
    f.settle();
  }
  // With none working, only the current exit's row is listed.
  open(picking(noneWork));
  EXPECT_TRUE(f.showsText("Netherlands · Amsterdam"));
  EXPECT_TRUE(f.showsText(tr("pick_no_answer")));
  EXPECT_FALSE(f.showsText("Germany · Frankfurt"));
}

TEST_F(NopayPickingPageTest, WithoutSingleRowsTheSearchStepShowsNoListButStillEnds) {
  open(picking(searching({entryRow(kRu), entryRow(kKz)})));
  EXPECT_FALSE(f.shows(ProbeList::kProgressKey));
  NopayPickView searched = allAnswered({entryRow(kRu, true, 20), entryRow(kKz, false)});
  show(picking(searched));
  EXPECT_FALSE(f.shows(ProbeList::kPillKey));
  EXPECT_FALSE(f.shows(ProbeList::kShowAllKey));
  EXPECT_TRUE(f.showsText(tr("pick_step_search")));
}

TEST_F(NopayPickingPageTest, APairSwitchChangesTitleAndStepsAndRecordsThePairScreenOnce) {
  open(picking(searching({single(kDe, false), single(kNl), entryRow(kRu)})));
  EXPECT_TRUE(f.showsText(tr("pick_title")));
  NopayPickView pair = searching({single(kDe, false), single(kNl), entryRow(kRu)});
  pair.answered = true;
  pair.pair = true;
  pair.entry = kRu;
  NopayHomeView view = picking(pair);
  view.entryHome = true;
  show(view);
  EXPECT_TRUE(f.showsText(tr("pick_pair_title")));
  EXPECT_FALSE(f.showsText(tr("pick_title")));
  EXPECT_TRUE(f.showsText(tr("pick_step_entry")));
  EXPECT_TRUE(f.showsText(tr("pick_step_exit")));
  EXPECT_TRUE(f.showsText(tr("pick_choose_pair")));
  EXPECT_TRUE(f.showsText(tr("pick_entry")));  // the scheme gains the entry node
  EXPECT_TRUE(f.showsText(tr("pick_exit")));
  EXPECT_FALSE(f.showsText(tr("pick_vpn")));

  // Later redraws of the pair do not record it again; a near entry changes the wording.
  pair.entryMs = 31;
  pair.exit = kFi;
  NopayHomeView near = picking(pair);
  near.entryHome = false;
  show(near);
  EXPECT_TRUE(f.showsText(tr("pick_pair_title_near")));
  EXPECT_TRUE(f.showsText(tr("pick_step_entry_near")));
  EXPECT_TRUE(f.showsText(tr("place_ms", {{"place", "Russia · Moscow"}, {"ms", "31"}})));
  EXPECT_EQ(screens(), (std::vector<std::string>{"A3", "A3b"}));
}

TEST_F(NopayPickingPageTest, ThePairFootnoteShowsOnlyForAPairWithPrices) {
  NopayPriceStrings prices{.inputs = {.hint = {.route = NopayPriceRoute::gateway,
                                               .currency = "USD",
                                               .one = "4.99",
                                               .pair = "8.99",
                                               .pairAvailable = true},
                                      .countryCode = "RU"}};
  ASSERT_TRUE(prices.pairFootnote());
  const std::string footnote = npPrice(f.texts(), *prices.pairFootnote());
  NopayPickView pair = searching({single(kDe)});
  pair.pair = true;
  NopayHomeView withPrices = picking(pair);
  withPrices.prices = prices;
  open(withPrices);
  EXPECT_TRUE(f.showsText(footnote));
  NopayHomeView oneExit = picking(searching({single(kDe)}));
  oneExit.prices = prices;
  show(oneExit);
  EXPECT_FALSE(f.showsText(footnote));
}

TEST_F(NopayPickingPageTest, ChecksStepShowsTheViewsChipsAndWaitsUntilConnected) {
  NopayPickView connected = allAnswered({single(kDe, true, 40)});
  connected.exit = kDe;
  connected.connected = true;
  NopayHomeView view = picking(connected);
  view.localDirect = true;
  view.chips = {{NopayCheckCategory::foreign, NopayChipState::ok},
                {NopayCheckCategory::localDirect, NopayChipState::pending}};
  open(view);
  EXPECT_TRUE(f.showsText(npCheckName(f.texts(), NopayCheckCategory::foreign, "")));
  EXPECT_TRUE(f.showsText(npCheckName(f.texts(), NopayCheckCategory::localDirect, "Russia")));
  EXPECT_FALSE(f.showsText(npCheckName(f.texts(), NopayCheckCategory::video, "")));
  EXPECT_FALSE(f.showsText(tr("pick_checking")));  // connected: the connect step has no detail
}

TEST_F(NopayPickingPageTest, MinimiseRecordsTheTapAndClosesThePageWhileThePickGoesOn) {
  std::shared_ptr<ui::PageRoute> route = open(picking(searching({single(kDe)})));
  f.tapKey(Page::kCloseKey);
  EXPECT_FALSE(f.shows(Page::kPageKey));
  EXPECT_FALSE(route->isActive());
  EXPECT_EQ(taps(), (std::vector<std::string>{"collapse"}));
  EXPECT_TRUE(f.engine->named("nopay_sheet_opened").empty());
  // The controller closing it at the start's end then finds nothing to do.
  closeNopayPickingPage(route);
  EXPECT_EQ(ui::Navigator::of(f.home()).history().size(), 1u);
}

TEST_F(NopayPickingPageTest, ADeclinedStopLeavesThePageOpenAndRecordsNoStop) {
  open(picking(searching({single(kDe)})));
  f.tapKey(Page::kStopKey);
  ASSERT_TRUE(f.shows(NopayDialogs::kStopPickKey));
  // The page redraws under the confirmation.
  show(picking(searching({single(kDe, true, 40), single(kNl)})));
  EXPECT_TRUE(f.showsText(tr("pick_progress", {{"done", "1"}, {"total", "2"}})));
  f.tapKey(NopayDialogs::kCancelKey);
  EXPECT_FALSE(f.shows(NopayDialogs::kStopPickKey));
  EXPECT_TRUE(f.shows(Page::kPageKey));
  EXPECT_TRUE(taps().empty());
  // A stop asked again after the decline opens the confirmation again.
  f.tapKey(Page::kStopKey);
  EXPECT_TRUE(f.shows(NopayDialogs::kStopPickKey));
  f.tapOutside();
  EXPECT_TRUE(f.shows(Page::kPageKey));
  EXPECT_EQ(f.engine->named("nopay_sheet_opened").size(), 2u);
}

TEST_F(NopayPickingPageTest, AConfirmedStopRecordsTheStopAndClosesThePage) {
  std::shared_ptr<ui::PageRoute> route = open(picking(searching({single(kDe)})));
  f.tapKey(Page::kStopKey);
  f.tapKey(NopayDialogs::kStopPickConfirmKey);
  EXPECT_FALSE(f.shows(NopayDialogs::kStopPickKey));
  EXPECT_FALSE(f.shows(Page::kPageKey));
  EXPECT_FALSE(route->isActive());
  EXPECT_EQ(taps(), (std::vector<std::string>{"stop"}));
  EXPECT_EQ(ui::Navigator::of(f.home()).history().size(), 1u);
}

TEST_F(NopayPickingPageTest, ASecondStopWhileTheConfirmationIsOpenDoesNothing) {
  open(picking(searching({single(kDe)})));
  pressStop();
  ASSERT_TRUE(f.shows(NopayDialogs::kStopPickKey));
  pressStop();
  pressStop();
  EXPECT_EQ(f.engine->named("nopay_sheet_opened").size(), 1u);
  EXPECT_EQ(tester.elements(ui::find::byKey(key(NopayDialogs::kStopPickKey))).size(), 1u);
  f.tapKey(NopayDialogs::kStopPickConfirmKey);
  EXPECT_EQ(taps(), (std::vector<std::string>{"stop"}));
  EXPECT_FALSE(f.shows(Page::kPageKey));
}

TEST_F(NopayPickingPageTest, AStopConfirmedAfterThePageClosedPopsNothingElse) {
  f.showHome();
  // Another page lies under the picking page: a stray pop would take it.
  ui::Navigator::of(f.home()).push(MyNavigator::rightRoute("Other Page", ui::SizedBox::expand())).ignore();
  f.settle();
  f.engine->shown = picking(searching({single(kDe)}));
  std::shared_ptr<ui::PageRoute> route = showNopayPickingPage(f.home(), f.engine);
  f.settle();
  f.tapKey(Page::kStopKey);
  ASSERT_TRUE(f.shows(NopayDialogs::kStopPickKey));
  // The start ends meanwhile: the controller takes the page away under the confirmation.
  closeNopayPickingPage(route);
  f.settle();
  EXPECT_FALSE(route->isActive());
  f.tapKey(NopayDialogs::kStopPickConfirmKey);
  const auto& history = ui::Navigator::of(f.home()).history();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history.back()->settings().name, "Other Page");
  EXPECT_EQ(taps(), (std::vector<std::string>{"stop"}));
}

TEST_F(NopayPickingPageTest, TheStartsEndClosesThePageWhateverIsOpen) {
  std::shared_ptr<ui::PageRoute> route = open(picking(searching({single(kDe)})));
  closeNopayPickingPage(route);
  f.settle();
  EXPECT_FALSE(f.shows(Page::kPageKey));
  EXPECT_FALSE(route->isActive());
  closeNopayPickingPage(route);  // a second close, and none at all, do nothing
  closeNopayPickingPage(nullptr);
  EXPECT_EQ(ui::Navigator::of(f.home()).history().size(), 1u);
  // A page the user collapsed and reopened: only the open one is closed, once.
  std::shared_ptr<ui::PageRoute> first = showNopayPickingPage(f.home(), f.engine);
  f.settle();
  f.tapKey(Page::kCloseKey);
  std::shared_ptr<ui::PageRoute> second = showNopayPickingPage(f.home(), f.engine);
  f.settle();
  closeNopayPickingPage(first);
  EXPECT_TRUE(second->isActive());
  closeNopayPickingPage(second);
  f.settle();
  EXPECT_FALSE(f.shows(Page::kPageKey));
}

TEST_F(NopayPickingPageTest, TheAllProbesSheetListsEverySingleRowInOrderWithTheExitMarked) {
  // Six working singles with the exit among them, one unanswered and one failed.
  NopayPickView pick =
      allAnswered({single(kDe, true, 80), single(kNl, true, 20), single(kFi, true, 60), single(kSe, true, 40),
                   single(kPl, true, 90), single(kFr, true, 10), single(kLv, false, 400), entryRow(kRu, true, 5)});
  pick.probes.insert(pick.probes.begin() + 6, {"single:Austria", single(kAt)});
  pick.slowestMs.reset();
  pick.exit = kFi;
  open(picking(pick));
  // The list: the exit, then the three fastest others.
  for (const char* shown : {"Finland · Helsinki", "France · Paris", "Netherlands · Amsterdam", "Sweden · Stockholm"}) {
    EXPECT_TRUE(f.showsText(shown)) << shown;
  }
  EXPECT_FALSE(f.showsText("Germany · Frankfurt"));
  f.tapKey(ProbeList::kShowAllKey);
  ASSERT_TRUE(f.shows(nopay_picking::AllProbes::kKey));
  EXPECT_TRUE(f.showsText(tr("pick_all_title", {{"n", "8"}})));
  const ui::Finder sheet = ui::find::byKey(key(nopay_picking::AllProbes::kKey));
  std::vector<double> tops;
  for (const char* row : {"France · Paris", "Netherlands · Amsterdam", "Sweden · Stockholm", "Finland · Helsinki",
                          "Germany · Frankfurt", "Poland · Warsaw", "Austria · Vienna", "Latvia · Riga"}) {
    const ui::Finder inSheet = ui::find::descendant(sheet, ui::find::text(row));
    ASSERT_EQ(inSheet.count(), 1u) << row;
    tops.push_back(tester.getRect(inSheet).top);
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  EXPECT_EQ(ui::find::descendant(sheet, ui::find::text("Russia · Moscow")).count(), 0u);
  EXPECT_EQ(ui::find::descendant(sheet, ui::find::text("…")).count(), 1u);
  // The engine moving on does not change the open sheet.
  pick.exit = kDe;
  show(picking(pick));
  EXPECT_TRUE(f.shows(nopay_picking::AllProbes::kKey));
  f.tapOutside();
  EXPECT_FALSE(f.shows(nopay_picking::AllProbes::kKey));
  EXPECT_TRUE(f.shows(Page::kPageKey));
}

TEST_F(NopayPickingPageTest, TheSwitchedOffEngineShowsTheDefaultViewAndStopsWithoutAController) {
  f.showHome();
  auto off = std::make_shared<NopayEngineOff>();
  std::shared_ptr<ui::PageRoute> route = showNopayPickingPage(f.home(), off);
  f.settle();
  ASSERT_TRUE(f.shows(Page::kPageKey));
  EXPECT_TRUE(f.showsText(tr("pick_title")));
  EXPECT_TRUE(f.showsText(tr("pick_step_connect_any")));
  EXPECT_FALSE(f.shows(ProbeList::kProgressKey));
  EXPECT_FALSE(f.showsText("Russia"));  // no where line without a home country
  f.tapKey(Page::kStopKey);
  f.tapKey(NopayDialogs::kStopPickConfirmKey);
  EXPECT_FALSE(route->isActive());
}

}  // namespace
}  // namespace korvel::app
