// The picking page's reading of a pick: the pick view's counts, the order of the probe
// answers and the few the list shows, the slowest time as seconds, the colour of a time, and
// the states, titles and details of the steps for each stage of a single and a pair pick.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/screens/picking/nopay_pick_steps.h"
#include "app/features/nopay/screens/picking/nopay_probe_order.h"
#include "app/features/nopay/screens/picking/tests/picking_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace picking_testing;
using nopay_picking::pickSteps;
using nopay_picking::StepData;
using nopay_picking::StepState;

// Reduces rows to their city names, so a test can compare a whole order as one list and a failure
// prints readable names.
std::vector<std::string> labels(const std::vector<NopayProbeRow>& rows) {
  std::vector<std::string> out;
  for (const NopayProbeRow& r : rows) out.push_back(r.place.cityName);
  return out;
}

TEST(NopayPickRulesTest, CountsAnsweredRowsAndWorkingSingles) {
  NopayPickView pick =
      searching({single(kDe, true, 40), single(kNl, false), single(kFi), entryRow(kRu, true, 20), entryRow(kKz)});
  // Frankfurt, Amsterdam and the Russian entry have answers; the other two rows are still open.
  EXPECT_EQ(pick.checked(), 3);          // a failed answer is an answer, of either kind
  // Only Frankfurt is both a single and working: Amsterdam failed and Helsinki has no answer yet.
  EXPECT_EQ(pick.singlesAnswered(), 1);  // working entries do not count
  EXPECT_EQ(NopayPickView{}.checked(), 0);
}

TEST(NopayPickRulesTest, OrdersWorkingThenUnansweredThenFailedEachFastestFirst) {
  // The feed order is mixed on purpose, so each rule has to move something. Frankfurt failed in 10
  // ms yet must end up behind Helsinki, which worked in 300, because the group is compared before
  // the time. Vienna has a time but no answer, which places it before Amsterdam inside the
  // unanswered group and nowhere else.
  const NopayPickView pick =
      searching({single(kDe, false, 10), single(kNl), single(kFi, true, 300), single(kSe, true), entryRow(kRu, true, 1),
                 single(kPl, true, 35), single(kFr, false), single(kAt, std::nullopt, 5)});
  // A working answer without a time sorts after every timed one; entries never show here.
  EXPECT_EQ(labels(nopaySortedSingles(pick)),
            (std::vector<std::string>{"Warsaw", "Helsinki", "Stockholm", "Vienna", "Amsterdam", "Frankfurt", "Paris"}));
  // The filter alone drops the entry row and leaves the singles as the feed gave them, so the
  // reordering above comes from the sort.
  EXPECT_EQ(labels(nopaySingleRows(pick)),
            (std::vector<std::string>{"Frankfurt", "Amsterdam", "Helsinki", "Stockholm", "Warsaw", "Paris", "Vienna"}));
}

TEST(NopayPickRulesTest, ShowsTheCurrentExitThenUpToThreeOtherWorkingRows) {
  // Six working singles, the exit among them (neither the fastest nor the slowest).
  const std::vector<NopayProbeRow> six = {single(kDe, true, 80), single(kNl, true, 20), single(kFi, true, 60),
                                          single(kSe, true, 40), single(kPl, true, 90), single(kFr, true, 10),
                                          single(kAt),           single(kLv, false)};
  // Sorted, these are Paris 10, Amsterdam 20, Stockholm 40, Helsinki 60, Frankfurt 80 and Warsaw
  // 90, then the unanswered Vienna and the failed Riga. The expected lists below are read off this
  // order.
  const std::vector<NopayProbeRow> sorted = nopaySortedSingles(searching(six));
  struct Case {
    std::string name;
    std::vector<NopayProbeRow> rows;
    std::optional<NopayPlace> exit;
    std::vector<std::string> shown;
  };
  // Frankfurt is fifth in the sorted rows but leads when it is the exit, and three others still
  // follow, because the exit does not use up one of their places. Riga leads too although it
  // failed: the exit's row is taken whatever its answer. Moscow has no row here, so nothing leads
  // and only the three others remain.
  const std::vector<Case> cases = {
      {"exit among six", sorted, kDe, {"Frankfurt", "Paris", "Amsterdam", "Stockholm"}},
      {"no exit yet", sorted, std::nullopt, {"Paris", "Amsterdam", "Stockholm"}},
      {"exit is a failed row", sorted, kLv, {"Riga", "Paris", "Amsterdam", "Stockholm"}},
      {"exit is not probed", sorted, kRu, {"Paris", "Amsterdam", "Stockholm"}},
      {"nothing works", nopaySortedSingles(searching({single(kDe, false), single(kNl, false)})), kNl, {"Amsterdam"}},
      {"nothing works, no exit", nopaySortedSingles(searching({single(kDe, false)})), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as the expectation in the loop is the same line for
    // every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labels(nopayShownProbes(c.rows, c.exit)), c.shown);
  }
}

TEST(NopayPickRulesTest, WritesSecondsWithOneDecimalAndTheGivenPoint) {
  // The first two rows sit on either side of the rounding edge: 1240 + 50 gives 12 tenths and 1250
  // + 50 gives 13. 999 carries over into a full second, and 40 falls below half a tenth. In the
  // last row the point takes more than one byte in UTF-8, so it has to be handled as a string and
  // not as a single char.
  const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases = {
      {1240, ",", "1,2"}, {1250, ".", "1.3"}, {999, ".", "1.0"},    {40, ".", "0.0"},
      {0, ".", "0.0"},    {-5, ".", "0.0"},   {12960, "٫", "13٫0"},
  };
  for (const auto& [ms, point, text] : cases) EXPECT_EQ(nopayPickSeconds(ms, point), text) << ms;
}

TEST(NopayPickRulesTest, ToneIsFastUpTo99MsThenSlowAndMutedWithoutAWorkingAnswer) {
  EXPECT_EQ(nopayProbeTone(single(kDe, true, 99)), NopayProbeTone::fast);
  EXPECT_EQ(nopayProbeTone(single(kDe, true, 100)), NopayProbeTone::slow);
  // No time counts as 0 ms for the tone.
  EXPECT_EQ(nopayProbeTone(single(kDe, true)), NopayProbeTone::fast);
  // 20 ms would be fast for a working row; the failed answer is checked first and decides.
  EXPECT_EQ(nopayProbeTone(single(kDe, false, 20)), NopayProbeTone::muted);
  EXPECT_EQ(nopayProbeTone(single(kDe)), NopayProbeTone::muted);
}

// The parts of a step that the stage tables compare. The accent is left out, so a change of colour
// alone does not fail these comparisons; the pair test checks it separately.
struct StepView {
  StepState state;
  std::string title;
  std::optional<std::string> detail;
  friend bool operator==(const StepView&, const StepView&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StepView. The state prints as its enum number, and a missing detail as "-".
void PrintTo(const StepView& s, std::ostream* os) {
  *os << static_cast<int>(s.state) << " " << s.title << " / " << s.detail.value_or("-");
}

// Keeps the order and number of the steps, so a missing, extra or swapped step fails the
// comparison as well.
std::vector<StepView> viewsOf(const std::vector<StepData>& steps) {
  std::vector<StepView> out;
  for (const StepData& s : steps) out.push_back({s.state, s.title, s.detail});
  return out;
}

TEST(NopayPickRulesTest, StepsFollowTheStagesOfASinglePick) {
  const auto texts = screen_testing::shippedTexts("en");
  // Expected wording is looked up in the same texts that pickSteps receives, so the test checks
  // which key is used and survives a change of the wording itself.
  const auto tr = [&](const char* key, toolkit::l10n::Args args = {}) { return npTr(*texts, key, args); };
  const StepState done = StepState::done;
  const StepState active = StepState::active;
  const StepState waiting = StepState::waiting;
  NopayPickView search = searching({single(kDe, true, 40), single(kNl)});
  NopayPickView searched = allAnswered({single(kDe, true, 40), single(kNl, false)});
  // Each later view copies the one before and adds a single fact, so the order of these lines
  // matters: connected has its exit only because connecting was given it first.
  NopayPickView connecting = searched;
  connecting.exit = kDe;
  NopayPickView connected = connecting;
  connected.connected = true;
  struct Case {
    std::string name;
    NopayPickView pick;
    std::vector<StepView> steps;
  };
  // In each case exactly one step is active, with done steps before it and waiting ones after it.
  // The connect step has a general title until an exit is set and then names the place; its
  // "checking" detail is there only while the connection is being made.
  const std::vector<Case> cases = {
      {"nothing yet (the switched-off engine's view)",
       NopayPickView{},
       {{active, tr("pick_step_search"), {}},
        {waiting, tr("pick_step_choose"), {}},
        {waiting, tr("pick_step_connect_any"), {}},
        {waiting, tr("pick_step_checks"), {}}}},
      {"searching",
       search,
       {{active, tr("pick_step_search"), {}},
        {waiting, tr("pick_step_choose"), {}},
        {waiting, tr("pick_step_connect_any"), {}},
        {waiting, tr("pick_step_checks"), {}}}},
      {"searched, nothing chosen",
       searched,
       {{done, tr("pick_step_search"), {}},
        {active, tr("pick_step_choose"), {}},
        {waiting, tr("pick_step_connect_any"), {}},
        {waiting, tr("pick_step_checks"), {}}}},
      {"connecting",
       connecting,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_single")},
        {active, tr("pick_step_connect", {{"place", "Germany · Frankfurt"}}), tr("pick_checking")},
        {waiting, tr("pick_step_checks"), {}}}},
      {"connected",
       connected,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_single")},
        {done, tr("pick_step_connect", {{"place", "Germany · Frankfurt"}}), {}},
        {active, tr("pick_step_checks"), {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(viewsOf(pickSteps(c.pick, true, *texts)), c.steps);
  }
}

TEST(NopayPickRulesTest, StepsFollowTheStagesOfAPairPick) {
  const auto texts = screen_testing::shippedTexts("en");
  const auto tr = [&](const char* key, toolkit::l10n::Args args = {}) { return npTr(*texts, key, args); };
  const StepState done = StepState::done;
  const StepState active = StepState::active;
  const StepState waiting = StepState::waiting;
  // The search ended by the switch to a pair before every probe answered.
  NopayPickView switched = searching({single(kDe, false), single(kNl), entryRow(kRu)});
  // Set by hand because Amsterdam and the entry row are still unanswered: the search step must
  // count as done from this flag and not from the rows.
  switched.answered = true;
  switched.pair = true;
  // The stages build on each other again: first the entry's place, then its time together with the
  // exit, then the connection.
  NopayPickView entering = switched;
  entering.entry = kRu;
  NopayPickView entered = entering;
  entered.entryMs = 31;
  entered.exit = kFi;
  NopayPickView connected = entered;
  connected.connected = true;
  // The exit step names the country without the city. The same detail is expected once connected,
  // whereas the single pick's connect step loses its detail there.
  const std::string exitDetail = "Finland · " + tr("pick_checking");
  struct Case {
    std::string name;
    NopayPickView pick;
    bool exact;
    std::vector<StepView> steps;
  };
  // A pair has five steps, and choosing is done as soon as the switch happens, before any place is
  // known. The entry step goes from no detail to the place, then to the place with 31 ms, and it
  // is the time that completes it. The flag exact selects between the plain entry title and the
  // "near" one; only the first case passes false.
  const std::vector<Case> cases = {
      {"switched to a pair, entry near",
       switched,
       false,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_pair")},
        {active, tr("pick_step_entry_near"), {}},
        {waiting, tr("pick_step_exit"), {}},
        {waiting, tr("pick_step_checks"), {}}}},
      {"entry known, not yet timed",
       entering,
       true,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_pair")},
        {active, tr("pick_step_entry"), "Russia · Moscow"},
        {waiting, tr("pick_step_exit"), {}},
        {waiting, tr("pick_step_checks"), {}}}},
      {"entry timed, exit connecting",
       entered,
       true,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_pair")},
        {done, tr("pick_step_entry"), tr("place_ms", {{"place", "Russia · Moscow"}, {"ms", "31"}})},
        {active, tr("pick_step_exit"), exitDetail},
        {waiting, tr("pick_step_checks"), {}}}},
      {"connected",
       connected,
       true,
       {{done, tr("pick_step_search"), {}},
        {done, tr("pick_step_choose"), tr("pick_choose_pair")},
        {done, tr("pick_step_entry"), tr("place_ms", {{"place", "Russia · Moscow"}, {"ms", "31"}})},
        {done, tr("pick_step_exit"), exitDetail},
        {active, tr("pick_step_checks"), {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StepData> steps = pickSteps(c.pick, c.exact, *texts);
    EXPECT_EQ(viewsOf(steps), c.steps);
    // Has to be an ASSERT placed before the indexing below, since reading steps[2] from a shorter
    // vector would be undefined behaviour. A failure here ends the whole test, so later cases do
    // not run.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[2].accent, nopay_kit::kGood);  // the entry's detail is green
  }
}

}  // namespace
}  // namespace korvel::app
