// The quiz's answers as they travel (purpose word, JSON, copyWith, skipping), the plan drawn
// on the result step, and the picker's plan for each mode, skipped or not.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_b5_plan.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_started.h"
#include "app/features/nopay/flow_b/quiz/tests/quiz_fixtures.h"
#include "app/features/nopay/pick/candidates/candidate.h"

namespace korvel::app {
namespace {

using namespace testing;
using json::Json;
using Cids = std::vector<std::string>;

// Starts from the initial answers and lays the purpose and country over them. copyWith takes
// nullopt as "no change", so wanting(std::nullopt) gives purpose country with no code, a state the
// tests below need.
NopayQuizAnswers wanting(std::optional<std::string> code, std::string name = {}) {
  return kNopayInitialQuizAnswers.copyWith(
      {.purpose = NopayQuizPurpose::country, .countryWanted = std::move(code), .countryWantedName = std::move(name)});
}

TEST(QuizAnswersTest, PurposeWordAndJson) {
  struct Case {
    const char* what;
    NopayQuizAnswers answers;
    Json json;
  };
  const Json null = nullptr;
  // The rows fix what is sent when fields disagree: purpose country without a code goes out as
  // foreign_any, and a leftover DE under purpose speed goes out as a null country_wanted. A step
  // number becomes "q" plus the number, so skippedAt 2 reads "q2".
  const std::vector<Case> cases = {
      {"initial answers", kNopayInitialQuizAnswers,
       Json{{"purpose", "foreign_any"}, {"country_wanted", null}, {"ru_direct", "skipped"}, {"net", "skipped"},
            {"entry", "not_asked"}, {"skipped_at", null}}},
      {"a country as stored, not upper-cased",
       wanting("de", "Germany").copyWith({.direct = NopayQuizDirect::yes, .net = NopayQuizNet::both,
                                          .entry = NopayQuizEntry::no, .skippedAt = 2}),
       Json{{"purpose", "country:de"}, {"country_wanted", "de"}, {"ru_direct", "yes"}, {"net", "both"},
            {"entry", "no"}, {"skipped_at", "q2"}}},
      {"purpose country without a code is foreign_any", wanting(std::nullopt),
       Json{{"purpose", "foreign_any"}, {"country_wanted", null}, {"ru_direct", "skipped"}, {"net", "skipped"},
            {"entry", "not_asked"}, {"skipped_at", null}}},
      {"a wanted code outside purpose country is not sent",
       wanting("DE").copyWith({.purpose = NopayQuizPurpose::speed, .direct = NopayQuizDirect::no,
                               .net = NopayQuizNet::mobile, .entry = NopayQuizEntry::skipped, .skippedAt = 0}),
       Json{{"purpose", "speed"}, {"country_wanted", null}, {"ru_direct", "no"}, {"net", "mobile"},
            {"entry", "skipped"}, {"skipped_at", "q0"}}},
  };
  for (const Case& c : cases) {
    const Json got = c.answers.toJson();
    EXPECT_EQ(got, c.json) << c.what;
    // Comparing the dumped text pins the order of the keys too, so reordering the fields in toJson
    // fails here even when the values match.
    EXPECT_EQ(got.dump(), c.json.dump()) << c.what << ": keys in their order";
    EXPECT_EQ(c.answers.purposeWire(), c.json["purpose"]) << c.what;
  }
}

TEST(QuizAnswersTest, CopyWithNeverClearsAndSkippingMarksTheStep) {
  const NopayQuizAnswers de = wanting("DE", "Germany");
  // Passing nullopt must keep DE and its name. Code that wants to drop a country therefore can't
  // do it through copyWith and has to start again from the initial answers.
  const NopayQuizAnswers kept = de.copyWith({.countryWanted = std::nullopt, .net = NopayQuizNet::wifi});
  EXPECT_EQ(kept.countryWanted, "DE");
  EXPECT_EQ(kept.countryWantedName, "Germany");
  EXPECT_EQ(kept.purpose, NopayQuizPurpose::country);
  EXPECT_EQ(kept.net, NopayQuizNet::wifi);
  EXPECT_EQ(de.net, NopayQuizNet::skipped) << "the original is unchanged";

  struct Case {
    const char* what;
    NopayQuizAnswers answers;
    int step;
    bool entryApplies;
    NopayQuizEntry entry;
  };
  const NopayQuizAnswers entryNo = kNopayInitialQuizAnswers.copyWith({.entry = NopayQuizEntry::no});
  // Skipping turns notAsked into skipped when the entry question applies, and leaves notAsked when
  // it doesn't. An answer already given, here no, survives a skip at step 3.
  const std::vector<Case> cases = {
      {"never opened, entry applies", kNopayInitialQuizAnswers, 0, true, NopayQuizEntry::skipped},
      {"never opened, entry does not apply", kNopayInitialQuizAnswers, 0, false, NopayQuizEntry::notAsked},
      {"entry already answered stays", entryNo, 3, true, NopayQuizEntry::no},
  };
  for (const Case& c : cases) {
    const NopayQuizAnswers skipped = nopaySkippedAnswers(c.answers, c.step, c.entryApplies);
    EXPECT_EQ(skipped.skippedAt, c.step) << c.what;
    EXPECT_EQ(skipped.entry, c.entry) << c.what;
    // Puts the old entry back and sets skippedAt to 99 on both sides, so the two fields a skip may
    // change drop out and the equality covers the rest. The number 99 is needed because copyWith
    // can't clear skippedAt.
    EXPECT_EQ(skipped.copyWith({.entry = c.answers.entry, .skippedAt = 99}).copyWith({}),
              c.answers.copyWith({.skippedAt = 99}))
        << c.what << ": nothing else changes";
  }
  // Step 0 is a real step, so a skip there must give "q0" and not the null of a quiz that wasn't
  // skipped.
  EXPECT_EQ(nopaySkippedAnswers(kNopayInitialQuizAnswers, 0, true).toJson()["skipped_at"], "q0");
}

TEST(QuizAnswersTest, EntryHomeNeedsAnEntryInTheHomeCountry) {
  // The comparison ignores case, so RU matches ru. Two empty codes must not count as equal, or a
  // user whose country is unknown would be asked about an entry at home.
  const auto started = [](std::string home, std::string entry) {
    NopayQuizStarted s;
    s.homeCountry = std::move(home);
    s.entryCountry = std::move(entry);
    return s;
  };
  EXPECT_TRUE(started("RU", "ru").entryHome());
  EXPECT_FALSE(started("RU", "DE").entryHome());
  EXPECT_FALSE(started("", "").entryHome());
  EXPECT_FALSE(started("RU", "").entryHome());
  EXPECT_EQ(kNopayDefaultQuizStarted.minutes, 15);
  EXPECT_TRUE(kNopayDefaultQuizStarted.exits.empty());
}

// The pair exit is set in lower case and even when no pair can be built. That lets the tests see
// that the plan blanks it without a usable pair and that the aim comes out as NL.
NopayQuizMeasure pairMeasure(std::vector<NopayQuizExit> exits, bool available, int entries) {
  NopayQuizMeasure m = quizMeasure(std::move(exits));
  m.pairAvailable = available;
  m.entryCount = entries;
  m.pairExitCountry = "nl";
  m.pairExitCountryName = "Netherlands";
  return m;
}

TEST(QuizPlanTest, PlanFromAnswersAndMeasure) {
  // Listed by rising time, with cids made of country and time as in FR10, so an expected order
  // shows at a glance whether time or distance decided it.
  const std::vector<NopayQuizExit> fnd = {quizExit("FR", 10), quizExit("NL", 50), quizExit("DE", 90)};
  struct Case {
    const char* what;
    NopayQuizAnswers answers;
    NopayQuizMeasure measure;
    std::optional<std::string> exitCid;
    // Needs both pairs on offer and at least one entry: an offer with 0 entries gives false, and
    // so do 2 entries without an offer.
    bool pairOk;
    // True in the row where a pair can be built and there is no single exit to choose instead;
    // with FR10 at hand it stays false.
    bool pairOnly;
    // Holds the wanted country's name, or its code when the name is empty. It stays unset when
    // there are no exits at all or when the wanted code is empty.
    std::optional<std::string> wantedMissing;
    Cids cids;
  };
  // Distance beats time once a country is wanted: for DE the order is DE90, NL50, FR10, though
  // DE90 is the slowest. With DE absent the order still runs around DE, so the exit is NL50 and
  // not the faster FR10.
  const std::vector<Case> cases = {
      {"wanted country present", wanting("de", "Germany"), quizMeasure(fnd), "DE90", false, false, std::nullopt,
       {"DE90", "NL50", "FR10"}},
      {"wanted country missing: its name", wanting("DE", "Germany"), quizMeasure({fnd[0], fnd[1]}), "NL50", false,
       false, "Germany", {"NL50", "FR10"}},
      {"wanted country missing, no name: its code", wanting("DE"), quizMeasure({fnd[0], fnd[1]}), "NL50", false,
       false, "DE", {"NL50", "FR10"}},
      {"wanted but no exits: nothing missing", wanting("DE"), pairMeasure({}, true, 1), std::nullopt, true, true,
       std::nullopt, {}},
      {"an empty wanted code misses nothing", wanting(""), quizMeasure(fnd), "FR10", false, false, std::nullopt,
       {"FR10", "NL50", "DE90"}},
      {"pairs offered without entries", kNopayInitialQuizAnswers, pairMeasure(fnd, true, 0), "FR10", false, false,
       std::nullopt, {"FR10", "NL50", "DE90"}},
      {"entries without pairs offered", kNopayInitialQuizAnswers, pairMeasure(fnd, false, 2), "FR10", false, false,
       std::nullopt, {"FR10", "NL50", "DE90"}},
      {"pairs and a single exit", kNopayInitialQuizAnswers, pairMeasure(fnd, true, 2), "FR10", true, false,
       std::nullopt, {"FR10", "NL50", "DE90"}},
  };
  for (const Case& c : cases) {
    const NopayB5Plan plan = nopayPlanB5(c.answers, c.measure);
    EXPECT_EQ(plan.exit ? std::optional<std::string>(plan.exit->cid) : std::nullopt, c.exitCid) << c.what;
    EXPECT_EQ(plan.pairOk, c.pairOk) << c.what;
    EXPECT_EQ(plan.pairOnly, c.pairOnly) << c.what;
    EXPECT_EQ(plan.wantedMissing, c.wantedMissing) << c.what;
    EXPECT_EQ(plan.cids, c.cids) << c.what;
    EXPECT_EQ(cidsOf(plan.exits), c.cids) << c.what;
    // The measure carries nl in each pairMeasure row, yet the plan may name it only when pairOk
    // holds; otherwise both fields are empty strings.
    EXPECT_EQ(plan.pairExitCountry, c.pairOk ? "nl" : "") << c.what;
    EXPECT_EQ(plan.pairExitCountryName, c.pairOk ? "Netherlands" : "") << c.what;
    const bool country = c.answers.purpose == NopayQuizPurpose::country;
    // The plan keeps the code as the answers store it, so "de" stays in lower case here.
    // Upper-casing belongs to exitCountryFor, tested below.
    EXPECT_EQ(plan.countryWanted, country ? c.answers.countryWanted : std::nullopt) << c.what;
    EXPECT_EQ(plan.countryWantedName, country ? c.answers.countryWantedName : "") << c.what;
  }
  // The copy still holds DE and Germany, since changing the purpose doesn't clear them. The plan
  // has to look at the purpose before it reads them.
  const NopayB5Plan speedy = nopayPlanB5(wanting("DE", "Germany").copyWith({.purpose = NopayQuizPurpose::speed}),
                                         quizMeasure(fnd));
  EXPECT_EQ(speedy.countryWanted, std::nullopt) << "a wanted code only counts for purpose country";
  EXPECT_EQ(speedy.countryWantedName, "");
  EXPECT_EQ(speedy.wantedMissing, std::nullopt);
}

TEST(QuizPlanTest, PickPlanForEachMode) {
  // Quiz order for foreign_any from KZ: by time. Around DE: DE, NL, FR, then unknown places.
  const std::vector<NopayQuizExit> exits = {quizExit("FR", 10), quizExit("", 20, {}, "nowhere"), quizExit("NL", 50),
                                            quizExit("DE", 90)};
  const NopayQuizAnswers foreign =
      kNopayInitialQuizAnswers.copyWith({.purpose = NopayQuizPurpose::foreignAny, .direct = NopayQuizDirect::yes});
  const NopayQuizAnswers toDe = wanting("de", "Germany").copyWith({.direct = NopayQuizDirect::no});
  const NopayQuizAnswers toDeUnnamed = wanting("de");
  struct Case {
    const char* what;
    NopayQuizAnswers answers;
    NopayQuizMeasure measure;
    bool pair;
    bool skipped;
    // Expected from both exitCountryFor and the pick's wantedCountry, so the two can't drift
    // apart. nullopt means there is no country to aim at.
    std::optional<std::string> exitCountry;
    std::string exitCountryName;
    Cids cids;
    // Follows the direct answer: yes gives true, no gives false and skipped gives nullopt, which
    // keeps "not answered" apart from a refusal.
    std::optional<bool> localDirect;
  };
  // An aim reorders the exits around it. Aiming at FR gives FR10, NL50, DE90 and then nowhere,
  // which has no country; without an aim nowhere keeps its place by time, between 10 and 50. A
  // skip drops the aim at the recommended exit but keeps a country the user chose.
  const std::vector<Case> cases = {
      {"single: aims at the recommended exit, nearest first around it", foreign, quizMeasure(exits), false, false,
       "FR", "Name of FR", {"FR10", "NL50", "DE90", "nowhere"}, true},
      {"single, skipped, nothing wanted: no aim, quiz order", foreign, quizMeasure(exits), false, true, std::nullopt,
       "", {"FR10", "nowhere", "NL50", "DE90"}, true},
      {"single, wanted country: upper-cased aim and its name", toDe, quizMeasure(exits), false, false, "DE",
       "Germany", {"DE90", "NL50", "FR10", "nowhere"}, false},
      {"single, wanted country without a name: the empty name", toDeUnnamed, quizMeasure(exits), false, false, "DE",
       "", {"DE90", "NL50", "FR10", "nowhere"}, std::nullopt},
      {"single, skipped after choosing a country: still aims at it", toDe, quizMeasure(exits), false, true, "DE",
       "Germany", {"DE90", "NL50", "FR10", "nowhere"}, false},
      {"pair: aims at the pair exit, nearest first around it", toDe, pairMeasure(exits, true, 1), true, false, "NL",
       "Netherlands", {"NL50", "DE90", "FR10", "nowhere"}, false},
      {"pair without entries: no pair exit, quiz order", foreign, pairMeasure(exits, true, 0), true, false,
       std::nullopt, "", {"FR10", "nowhere", "NL50", "DE90"}, true},
      {"single, no exits and nothing wanted", foreign, quizMeasure({}), false, false, std::nullopt, "", {}, true},
      {"single, recommended exit of unknown place: no aim", foreign, quizMeasure({quizExit("", 5, {}, "nowhere")}),
       false, false, std::nullopt, "", {"nowhere"}, true},
  };
  for (const Case& c : cases) {
    const NopayB5Plan plan = nopayPlanB5(c.answers, c.measure);
    EXPECT_EQ(plan.exitCountryFor(c.pair, c.skipped), c.exitCountry) << c.what;
    const NopayPickPlan pick = plan.pickPlan(c.answers, c.pair, c.skipped);
    EXPECT_EQ(pick.wantedCountry, c.exitCountry) << c.what;
    EXPECT_EQ(pick.display, c.exitCountryName) << c.what;
    EXPECT_EQ(pick.cidOrder, c.cids) << c.what;
    // pairFirst repeats the argument even in the row without entries, where pairOk is false.
    // pickPlan doesn't check this itself, so its caller must decide first whether a pair can be
    // built.
    EXPECT_EQ(pick.pairFirst, c.pair) << c.what;
    EXPECT_EQ(pick.localDirect, c.localDirect) << c.what;
    EXPECT_EQ(pick.quiz, c.answers.toJson()) << c.what;
  }
  // The plan is drawn from one set of answers; the page's later answers are what travel.
  const NopayQuizAnswers later = foreign.copyWith({.direct = NopayQuizDirect::skipped, .net = NopayQuizNet::wifi});
  // Had pickPlan used the answers the plan was drawn from, net would read "skipped" and
  // localDirect would be true.
  const NopayPickPlan pick = nopayPlanB5(foreign, quizMeasure(exits)).pickPlan(later, false);
  EXPECT_EQ(pick.quiz["net"], "wifi");
  EXPECT_EQ(pick.localDirect, std::nullopt);
}

TEST(QuizPlanTest, SkipPlanWithAndWithoutMeasure) {
  const std::vector<NopayQuizExit> exits = {quizExit("FR", 10), quizExit("NL", 50), quizExit("DE", 90)};
  const NopayQuizAnswers skipped = nopaySkippedAnswers(kNopayInitialQuizAnswers, 0, true);

  // Without a measure there are no exits to order, so the pick has an empty cidOrder and no aim,
  // but it still carries the answers and the skip.
  const NopayPickPlan blind = nopaySkipPlan(skipped, std::nullopt);
  EXPECT_TRUE(blind.cidOrder.empty());
  EXPECT_EQ(blind.wantedCountry, std::nullopt);
  EXPECT_EQ(blind.display, "");
  EXPECT_FALSE(blind.pairFirst);
  EXPECT_EQ(blind.quiz["skipped_at"], "q0");
  EXPECT_EQ(blind.quiz["entry"], "skipped");

  // Three entries and an offer would make pairOk true, so a false pairFirst below comes from the
  // skip and not from a lack of pairs.
  NopayQuizMeasure withPairs = pairMeasure(exits, true, 3);
  const NopayPickPlan measured = nopaySkipPlan(skipped, withPairs);
  EXPECT_EQ(measured.cidOrder, (Cids{"FR10", "NL50", "DE90"})) << "quiz order, no aim at the fastest's country";
  EXPECT_EQ(measured.wantedCountry, std::nullopt);
  EXPECT_FALSE(measured.pairFirst) << "a skip never builds a pair route";

  // Skipped at step 2 after choosing nl: the choice still leads the order and is upper-cased, and
  // DE90 comes before the faster FR10 because it lies nearer to NL.
  const NopayPickPlan chosen = nopaySkipPlan(nopaySkippedAnswers(wanting("nl", "Netherlands"), 2, false), withPairs);
  EXPECT_EQ(chosen.cidOrder, (Cids{"NL50", "DE90", "FR10"}));
  EXPECT_EQ(chosen.wantedCountry, "NL");
  EXPECT_EQ(chosen.display, "Netherlands");
}

TEST(QuizPlanTest, ThePickerTriesTheCandidatesInThePlansOrder) {
  const std::vector<NopayQuizExit> exits = {quizExit("FR", 10), quizExit("NL", 50), quizExit("DE", 90)};
  std::vector<std::shared_ptr<const Candidate>> singles;
  // The candidates come in an order unlike the plan's, with "extra" in the middle, so a pass can't
  // come from keeping the input order.
  for (const char* cid : {"FR10", "extra", "NL50", "DE90"}) {
    Candidate c;
    c.cid = cid;
    singles.push_back(std::make_shared<const Candidate>(c));
  }
  const NopayPickPlan pick = nopayPlanB5(wanting("DE"), quizMeasure(exits)).pickPlan(wanting("DE"), false);
  Cids tried;
  for (const auto& c : pick.order(singles)) tried.push_back(c->cid);
  EXPECT_EQ(tried, (Cids{"DE90", "NL50", "FR10", "extra"})) << "candidates the quiz did not see go last";
}

}  // namespace
}  // namespace korvel::app
