// The quiz page through the tester on virtual time: which questions it asks and in which
// order, what each answer records, the result step before and after the measure, the one
// plan it hands to the session (confirmed or skipped; none when the page is taken away), the
// back and close actions, and the answer summary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_row.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_sheet.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_answer_chips.h"
#include "app/features/nopay/flow_b/quiz_page/tests/quiz_world.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"

namespace korvel::app {
namespace {

using namespace quiz_testing;
using screen_testing::ScreenLook;

// Gives each test a fresh QuizWorld. Tests first set the start, open the page and then answer; a
// measure may come before the opening or after it.
class QuizPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    w.emplace();
  }
  void TearDown() override {
    // The guard covers a SetUp that ended before the world was made.
    if (w) w->screen.expectCleanAssets();
    w.reset();
  }
  QuizWorld& world() { return *w; }
  // Optional so that a test can replace the world midway, as the table of question orders does for
  // each case.
  std::optional<QuizWorld> w;
};

// The card under `card` is shown as chosen (its radio mark carries the check).
bool selected(const std::string& card) {
  // The predicate sees widgets of many types, so the cast filters out those that are not icons
  // before the glyph is compared.
  return ui::find::descendant(ui::find::byKey(key(card)), ui::find::byWidgetPredicate([](const ui::Widget& widget) {
           const auto* icon = dynamic_cast<const ui::Icon*>(&widget);
           return icon && icon->props.icon == ui::Icons::check;
         })).exists();
}

// What the progress dots tell a reader ("Question 2 of 3"), empty when they are not shown.
std::string progressRead(const ui::SemanticsTester& semantics) {
  // Four is the longest quiz here: purpose, entry, direct and networks. The labels are the English
  // ones, so this works only with English texts.
  for (int total = 1; total <= 4; ++total) {
    for (int n = 1; n <= total; ++n) {
      const std::string label = "Question " + std::to_string(n) + " of " + std::to_string(total);
      if (semantics.contains(label)) return label;
    }
  }
  return "";
}

// A measure for a user at home in Russia. By default it offers exits only; with pairs set it also
// has one entry.
NopayQuizMeasure measured(std::vector<NopayQuizExit> exits, bool pairs = false, std::string pairCountry = "",
                          std::string pairName = "") {
  return {.exits = std::move(exits), .entryCount = pairs ? 1 : 0, .pairAvailable = pairs, .homeCountry = "RU",
          .pairExitCountryName = std::move(pairName), .pairExitCountry = std::move(pairCountry)};
}

// Runs through the quiz once per kind of start and compares both the steps visited and the
// progress spoken on the way.
TEST_F(QuizPageTest, AsksOnlyTheQuestionsTheStartCallsFor) {
  struct Case {
    const char* name;
    NopayQuizStarted facts;
    std::vector<std::string> answers;
    std::vector<int> steps;
    std::vector<std::string> progress;
  };
  // Step numbers are identities and not positions: 1 is the purpose, 4 the entry at home, 2 the
  // direct sites, 3 the networks and 5 the result. So the longest path reads 1, 4, 2, 3, 5. In the
  // second case the yes to the entry removes a question, and the total drops from 4 to 3 between
  // two readings.
  const std::vector<Case> cases = {
      {"no entry at home, no direct country", plainStart(),
       {"nopay-q1-foreign", "nopay-q3-wifi"}, {1, 3, 5}, {"Question 1 of 2", "Question 2 of 2"}},
      {"entry at home and a direct country; yes to the entry drops the direct question", russianStart(true),
       {"nopay-q1-speed", "nopay-qe-yes", "nopay-q3-mobile"}, {1, 4, 3, 5},
       {"Question 1 of 4", "Question 2 of 4", "Question 3 of 3"}},
      {"entry at home answered no keeps the direct question", russianStart(true),
       {"nopay-q1-speed", "nopay-qe-no", "nopay-q2-no", "nopay-q3-both"}, {1, 4, 2, 3, 5},
       {"Question 1 of 4", "Question 2 of 4", "Question 3 of 4", "Question 4 of 4"}},
      {"a direct country without an entry", russianStart(false),
       {"nopay-q1-foreign", "nopay-q2-yes", "nopay-q3-wifi"}, {1, 2, 3, 5},
       {"Question 1 of 3", "Question 2 of 3", "Question 3 of 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the world of the previous case, so no answers carry over.
    w.emplace();
    world().start(c.facts);
    world().open();
    std::vector<int> steps = {world().step()};
    std::vector<std::string> progress;
    // Lives for one pass of the loop only, so it is gone before the next case destroys the tester
    // it reads from.
    ui::SemanticsTester semantics(world().screen.tester());
    for (const std::string& answer : c.answers) {
      // Progress is read before the tap and the step after it, so three answers give three
      // readings and four steps, counting the one noted at the start.
      progress.push_back(progressRead(semantics));
      world().answer(answer);
      steps.push_back(world().step());
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(progress, c.progress);
  }
}

TEST_F(QuizPageTest, EachAnswerRecordsItsEventsInOrder) {
  world().start(russianStart(true));
  world().open();
  // Lets virtual time pass on the first question, so that its recorded answer time has a known
  // lower bound.
  world().screen.tester().pump(1200ms);
  world().answer("nopay-q1-speed");
  world().answer("nopay-qe-yes");
  world().answer("nopay-q3-mobile");
  // Each question gives a screen event, a shown event and an answered event, in that order. The
  // entry answer adds its toggle after the answered event and before the next screen.
  EXPECT_EQ(world().trail(), (std::vector<std::string>{
                                 "nopay_screen_shown B2", "nopay_quiz_shown 1", "nopay_quiz_answered 1",
                                 "nopay_screen_shown B2e", "nopay_quiz_shown 4", "nopay_quiz_answered 4",
                                 "nopay_pair_toggled", "nopay_screen_shown B4", "nopay_quiz_shown 3",
                                 "nopay_quiz_answered 3", "nopay_screen_shown B5"}));
  const std::vector<Event> answered = world().named("nopay_quiz_answered");
  // Stops the test here if the count is off, because the lines below index all three.
  ASSERT_EQ(answered.size(), 3u);
  EXPECT_EQ(answered[0].props["answer"], "speed");
  EXPECT_GE(answered[0].props["ms"].get<int>(), 1200) << "time since the question was shown";
  // The upper bound leaves room for the answer's own pause while still catching a clock that
  // started long before the question.
  EXPECT_LT(answered[0].props["ms"].get<int>(), 2500);
  EXPECT_EQ(answered[1].props["answer"], "yes");
  EXPECT_EQ(answered[2].props["answer"], "mobile");
  const Event pair = world().named("nopay_pair_toggled")[0];
  // No measure was given in this test, so the country can only come from the start.
  EXPECT_EQ(pair.props["entry_country"], "RU");
  EXPECT_EQ(pair.props["home"], true);
  EXPECT_EQ(pair.props["on"], true);
  // For the same reason the result step opens in its measuring state.
  EXPECT_EQ(world().named("nopay_screen_shown").back().props["state"], "measuring");
}

// A no is recorded as well: the toggle event is sent with on = false and is not left out.
TEST_F(QuizPageTest, TheDirectAnswerRecordsTheDirectCountry) {
  world().start(russianStart(false));
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-q2-no");
  const std::vector<Event> toggled = world().named("nopay_ru_direct_toggled");
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].props["direct_country"], "RU");
  EXPECT_EQ(toggled[0].props["on"], false);
  EXPECT_EQ(world().named("nopay_quiz_answered").back().props["answer"], "no");
}

TEST_F(QuizPageTest, TwoTapsInTheAnswerPauseMoveOnOnce) {
  world().start(plainStart());
  world().open();
  world().screen.tester().tap(ui::find::byKey(key("nopay-q1-foreign")));
  // Short enough to fall inside the pause between a tap and the move to the next step, so the
  // second tap still lands on the first question.
  world().screen.tester().pump(50ms);
  world().screen.tester().tap(ui::find::byKey(key("nopay-q1-speed")));
  world().pass();
  EXPECT_EQ(world().step(), 3);
  // Both taps are recorded as answers, although they cause a single move.
  EXPECT_EQ(world().named("nopay_quiz_answered").size(), 2u);
  EXPECT_EQ(world().named("nopay_screen_shown").size(), 2u) << "B2 and one B4";
  world().answer("nopay-q3-wifi");
  world().measure(measured({exitIn("nl1", "NL", "Netherlands", 30)}));
  world().f.tapKey("nopay-b5-go");
  // The session's answers are checked after the start button has handed the plan over.
  EXPECT_EQ(world().session->answers->purpose, NopayQuizPurpose::speed) << "the later answer stands";
}

// Follows one quiz from the empty result step to the submitted plan, with the measure arriving
// while the step is already open.
TEST_F(QuizPageTest, TheResultWaitsForTheMeasureThenShowsThePlan) {
  world().start(plainStart());
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-q3-wifi");
  ASSERT_EQ(world().step(), 5);
  EXPECT_TRUE(world().shows("nopay-b5-skeleton"));
  EXPECT_FALSE(world().shows("nopay-b5-single"));
  world().f.tapKey("nopay-b5-go");
  EXPECT_TRUE(world().pageOpen()) << "the start button does nothing without a measure";
  EXPECT_FALSE(world().session->plan.has_value());
  // Kept to show that the arriving measure redraws the step without counting as a new screen.
  const std::size_t screens = world().named("nopay_screen_shown").size();

  // The slower exit comes first on purpose: 90 ms before 40 ms. The plan below must turn the order
  // round to nl1, de1, which proves that it sorts by time.
  world().measure(measured({exitIn("de1", "DE", "Germany", 90), exitIn("nl1", "NL", "Netherlands", 40)}));
  EXPECT_FALSE(world().shows("nopay-b5-skeleton"));
  EXPECT_TRUE(world().shows("nopay-b5-scheme"));
  EXPECT_TRUE(world().shows("nopay-b5-single"));
  EXPECT_FALSE(world().shows("nopay-b5-pair"));
  EXPECT_TRUE(world().showsText("One VPN in Netherlands")) << "the fastest exit";
  EXPECT_TRUE(ui::find::text("40 ms", true).exists()) << "its measured time in the drawing";
  EXPECT_EQ(world().named("nopay_screen_shown").size(), screens) << "no second screen event";

  world().f.tapKey("nopay-b5-go");
  EXPECT_FALSE(world().pageOpen());
  ASSERT_TRUE(world().opened->submitted.isReady());
  EXPECT_TRUE(world().opened->submitted.value());
  ASSERT_TRUE(world().session->plan);
  const NopayPickPlan& plan = *world().session->plan;
  EXPECT_FALSE(plan.pairFirst);
  EXPECT_EQ(plan.cidOrder, (std::vector<std::string>{"nl1", "de1"}));
  // The user named no country, so the plan aims at that of the fastest exit.
  EXPECT_EQ(plan.wantedCountry, "NL");
  EXPECT_EQ(plan.quiz["purpose"], "foreign_any");
  EXPECT_EQ(plan.quiz["net"], "wifi");
  const std::vector<Event> chosen = world().named("nopay_plan_chosen");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].props["mode"], "single");
  EXPECT_EQ(chosen[0].props["recommended"], true);
  ASSERT_TRUE(world().plan && world().plan->isReady());
  EXPECT_TRUE(world().plan->value().has_value()) << "the pick goes on with the plan";
}

TEST_F(QuizPageTest, AnEntryAtHomePutsThePairFirstAsTheUsersChoice) {
  world().start(russianStart(true));
  // Given before the page opens, so the result step never shows its skeleton here.
  world().measure(measured({exitIn("nl1", "NL", "Netherlands", 40)}, true, "FI", "Finland"));
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-qe-yes");
  world().answer("nopay-q3-wifi");
  ASSERT_EQ(world().step(), 5);
  // The order of the cards is checked by where they are on the screen: a smaller top means higher
  // up.
  const double pairTop = world().screen.tester().getRect(ui::find::byKey(key("nopay-b5-pair"))).top;
  const double singleTop = world().screen.tester().getRect(ui::find::byKey(key("nopay-b5-single"))).top;
  EXPECT_LT(pairTop, singleTop);
  EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key("nopay-b5-pair")), ui::find::text("Your choice")).exists());
  EXPECT_TRUE(selected("nopay-b5-pair"));
  EXPECT_FALSE(selected("nopay-b5-single"));
  // The pair carries the label for the user's own choice, and neither card is marked as
  // recommended.
  EXPECT_FALSE(ui::find::text("Recommended").exists());

  // The preselected pair is only a starting point: a tap on the other card moves the check, and
  // the submitted plan follows the check.
  world().f.tapKey("nopay-b5-single");
  EXPECT_TRUE(selected("nopay-b5-single"));
  world().f.tapKey("nopay-b5-go");
  ASSERT_TRUE(world().session->plan);
  EXPECT_FALSE(world().session->plan->pairFirst);
  const Event chosen = world().named("nopay_plan_chosen")[0];
  EXPECT_EQ(chosen.props["mode"], "single");
  EXPECT_EQ(chosen.props["recommended"], true);
  // The answer given in the quiz stays in the plan even though the mode chosen at the end is the
  // single one.
  EXPECT_EQ(world().session->plan->quiz["entry"], "yes");
  EXPECT_EQ(world().session->plan->quiz["ru_direct"], "yes") << "an entry at home takes the direct sites along";
}

TEST_F(QuizPageTest, WithoutExitsOrPairsTheStartSubmitsAPairModeWithNoExitCountry) {
  world().start(plainStart());
  // An empty measure is still a measure: the skeleton gives way to the drawing and the start
  // button works, unlike when no measure has come.
  world().measure(measured({}));
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-q3-wifi");
  EXPECT_TRUE(world().shows("nopay-b5-scheme"));
  EXPECT_FALSE(world().shows("nopay-b5-single"));
  EXPECT_FALSE(world().shows("nopay-b5-pair"));
  world().f.tapKey("nopay-b5-go");
  ASSERT_TRUE(world().session->plan);
  EXPECT_TRUE(world().session->plan->pairFirst);
  // With no exits and no country asked for, there is nothing to aim at.
  EXPECT_FALSE(world().session->plan->wantedCountry.has_value());
  const Event chosen = world().named("nopay_plan_chosen")[0];
  EXPECT_EQ(chosen.props["mode"], "pair");
  EXPECT_EQ(chosen.props["recommended"], false);
}

TEST_F(QuizPageTest, AWantedCountryOutsideTheTestIsNamedOnTheResult) {
  world().start(russianStart(false));
  world().open();
  world().f.tapKey("nopay-q1-country");
  // The country card opens a sheet instead of answering at once, which is why the step does not
  // change yet.
  ASSERT_TRUE(world().shows(NopayQuizCountryBody::kKey));
  EXPECT_EQ(world().trail().back(), "nopay_screen_shown B2a");
  // Closed without a choice: nothing more, the question stays.
  world().f.tapOutside();
  EXPECT_EQ(world().step(), 1);
  EXPECT_EQ(world().trail().back(), "nopay_screen_shown B2a");
  EXPECT_TRUE(world().named("nopay_quiz_answered").empty());

  world().f.tapKey("nopay-q1-country");
  // Tapping a row only marks the country; the sheet's own button confirms it. The row's key is the
  // prefix followed by the country code.
  world().f.tapKey(std::string(NopayQuizCountryRow::kKeyPrefix) + "DE");
  world().f.tapKey(NopayQuizCountryBody::kChooseKey);
  world().pass();
  EXPECT_EQ(world().step(), 2);
  const std::vector<std::string> trail = world().trail();
  ASSERT_GE(trail.size(), 4u);
  // Takes the three events before the last two, which belong to the next question: its screen and
  // its shown event. The second opening of the sheet is the first of the three.
  EXPECT_EQ(std::vector<std::string>(trail.end() - 5, trail.end() - 2),
            (std::vector<std::string>{"nopay_screen_shown B2a", "nopay_order_country_chosen", "nopay_quiz_answered 1"}));
  const Event country = world().named("nopay_order_country_chosen")[0];
  EXPECT_EQ(country.props["country"], "DE");
  EXPECT_EQ(country.props["test_exit"], "DE");
  // The country code is part of the recorded answer, after a colon.
  EXPECT_EQ(world().named("nopay_quiz_answered")[0].props["answer"], "country:DE");

  world().answer("nopay-q2-yes");
  world().answer("nopay-q3-wifi");
  // Only the Netherlands got measured.
  world().measure(measured({exitIn("nl1", "NL", "Netherlands", 40)}));
  // The strip names both countries: the one asked for and the one the test will really use.
  EXPECT_TRUE(world().showsText("Germany is not in the test. The test runs via Netherlands."));
  EXPECT_TRUE(world().showsText("Address in Germany"));
  world().f.tapKey("nopay-b5-go");
  ASSERT_TRUE(world().session->plan);
  // The wish outlives the measure: the plan still says DE although NL is the only exit measured.
  EXPECT_EQ(world().session->plan->wantedCountry, "DE");
}

// Covers a skip in the middle of the quiz, with a measure at hand and two answers already given.
TEST_F(QuizPageTest, SkippingHandsOverTheSkipPlanOnce) {
  world().start(russianStart(false));
  world().measure(measured({exitIn("nl1", "NL", "Netherlands", 40)}));
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-q2-yes");
  ASSERT_EQ(world().step(), 3);
  // Two skips before the next frame: the second, through the top bar, changes nothing.
  world().screen.tester().tap(ui::find::byKey(key(NopayQuizPage::kSkipKey)));
  world().screen.tester().tap(ui::find::byKey(key(NopayQuizPage::kCloseKey)));
  // Both taps are handled before the page gets to close, so a guard against a second submission is
  // what keeps the event count at one.
  world().f.settle();
  EXPECT_FALSE(world().pageOpen());
  ASSERT_TRUE(world().opened->submitted.isReady());
  EXPECT_TRUE(world().opened->submitted.value());
  const std::vector<Event> skipped = world().named("nopay_quiz_skipped");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].props["at_q"], 3);
  // Skipping has its own event, so a plan handed over this way is not reported as chosen.
  EXPECT_TRUE(world().named("nopay_plan_chosen").empty());
  ASSERT_TRUE(world().session->plan);
  EXPECT_EQ(world().session->plan->quiz["skipped_at"], "q3");
  // Answers given before the skip stay in the plan.
  EXPECT_EQ(world().session->plan->quiz["ru_direct"], "yes");
  EXPECT_FALSE(world().session->plan->wantedCountry.has_value()) << "a skipped quiz aims at no country";
  EXPECT_EQ(world().session->answers->skippedAt, 3);
}

TEST_F(QuizPageTest, SkippingWithoutAMeasureHandsOverAnEmptyOrder) {
  world().start(russianStart(true));
  world().open();
  // On a question the close button skips just as the skip button does, here on the very first one.
  world().f.tapKey(NopayQuizPage::kCloseKey);
  EXPECT_FALSE(world().pageOpen());
  ASSERT_TRUE(world().session->plan);
  // No exits have been measured, so there is nothing to put in order, yet the page still submits a
  // plan.
  EXPECT_TRUE(world().session->plan->cidOrder.empty());
  EXPECT_EQ(world().session->plan->quiz["skipped_at"], "q1");
  EXPECT_EQ(world().session->plan->quiz["entry"], "skipped") << "the entry question applied";
}

TEST_F(QuizPageTest, BackOnTheResultReturnsToTheNetworksAndOnAQuestionSkips) {
  world().start(plainStart());
  world().open();
  world().answer("nopay-q1-foreign");
  world().answer("nopay-q3-both");
  ASSERT_EQ(world().step(), 5);
  // The same button means something else here: on the result step it goes one question back and
  // does not skip.
  world().f.tapKey(NopayQuizPage::kCloseKey);
  EXPECT_EQ(world().step(), 3);
  EXPECT_TRUE(selected("nopay-q3-both")) << "the earlier choice stays";
  // Choosing the card that is already selected counts as an answer and moves on again.
  world().answer("nopay-q3-both");
  world().back();
  EXPECT_EQ(world().step(), 3) << "the system's back does the same";
  EXPECT_TRUE(world().pageOpen());
  world().back();
  EXPECT_FALSE(world().pageOpen()) << "on a question it skips";
  // Of the three back actions in this test only the last one skips.
  EXPECT_EQ(world().named("nopay_quiz_skipped").size(), 1u);
  EXPECT_TRUE(world().opened->submitted.value());
}

TEST_F(QuizPageTest, ChangingTheAnswersKeepsThem) {
  world().start(plainStart());
  world().open();
  world().answer("nopay-q1-speed");
  world().answer("nopay-q3-mobile");
  world().f.tapKey("nopay-b5-change");
  // Changing starts again from the first question, whereas back goes to the networks.
  EXPECT_EQ(world().step(), 1);
  EXPECT_TRUE(selected("nopay-q1-speed"));
}

TEST_F(QuizPageTest, APageTakenAwaySubmitsNothing) {
  world().start(plainStart());
  world().open();
  world().answer("nopay-q1-foreign");
  // Counted before the removal, so that any event sent by the removal or by the late measure would
  // show up.
  const std::size_t events = world().f.engine->events.size();
  world().opened->remove();
  world().f.settle();
  EXPECT_FALSE(world().pageOpen());
  ASSERT_TRUE(world().opened->submitted.isReady());
  // The result is delivered as false and does not stay pending, so whoever waits for it can go on.
  EXPECT_FALSE(world().opened->submitted.value());
  EXPECT_FALSE(world().session->plan.has_value());
  // Arrives after the page is gone and must not bring it back to life or record anything.
  world().measure(measured({exitIn("nl1", "NL", "Netherlands", 40)}));
  EXPECT_EQ(world().f.engine->events.size(), events);
  world().opened->remove();  // a second removal does nothing
}

// Tests the summary function directly, without a page or a world, which is why it checks for the
// fonts and loads the texts itself.
TEST(NopayAnswerChipsTest, ShowsTheAnswersWorthShowing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto texts = screen_testing::shippedTexts("en");
  struct Case {
    const char* name;
    NopayQuizAnswers answers;
    std::vector<std::string> chips;
  };
  // Changes only the fields that are named; the others keep their initial values.
  const auto with = [](NopayQuizAnswers::Changes c) { return kNopayInitialQuizAnswers.copyWith(c); };
  // A no to the entry or to the direct sites gives no chip, and neither does a network question
  // that is still unanswered. A wanted country needs its name to be shown; the code DE alone falls
  // back to the foreign sites chip.
  const std::vector<Case> cases = {
      {"initial", kNopayInitialQuizAnswers, {"Foreign sites"}},
      {"a country without a name counts as foreign sites", with({.purpose = NopayQuizPurpose::country, .countryWanted = "DE"}),
       {"Foreign sites"}},
      {"everything",
       with({.purpose = NopayQuizPurpose::country, .countryWanted = "DE", .countryWantedName = "Germany",
             .direct = NopayQuizDirect::yes, .net = NopayQuizNet::both, .entry = NopayQuizEntry::yes}),
       {"Address in Germany", "Entry in Russia", "Russia sites directly", "Mobile and Wi-Fi"}},
      {"speed, no direct, mobile",
       with({.purpose = NopayQuizPurpose::speed, .direct = NopayQuizDirect::no, .net = NopayQuizNet::mobile,
             .entry = NopayQuizEntry::no}),
       {"Speed", "Mobile data"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayAnswerChips(*texts, c.answers, "Russia", "Russia"), c.chips);
  }
  // Both answers are yes here, so only the empty country names can be what removes their chips.
  EXPECT_EQ(nopayAnswerChips(*texts, with({.direct = NopayQuizDirect::yes, .entry = NopayQuizEntry::yes}), "", ""),
            (std::vector<std::string>{"Foreign sites"}))
      << "no names, no chips for them";
}

}  // namespace
}  // namespace korvel::app
