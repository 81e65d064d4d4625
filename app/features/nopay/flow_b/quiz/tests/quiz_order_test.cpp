// The quiz's geography: distances between country centres, the orders of the measured exits
// by purpose, distance and time, and the exit a test would use for a chosen country.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_country_centres.h"
#include "app/features/nopay/flow_b/quiz/nopay_exit_order.h"
#include "app/features/nopay/flow_b/quiz/tests/quiz_fixtures.h"

namespace korvel::app {
namespace {

using namespace testing;
using Cids = std::vector<std::string>;

// Runs each pair in both directions against distances rounded to one decimal, and covers
// lower-case codes, a country paired with itself, and codes that are unknown or empty.
TEST(QuizDistanceTest, GreatCircleBetweenCentres) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<double> km;
  };
  const std::vector<Case> cases = {
      {"DE", "NL", 367.8},   {"DE", "FR", 474.0}, {"RU", "FI", 891.8},   {"RU", "DE", 2020.0},
      {"AU", "NZ", 2158.9},  {"de", "nl", 367.8}, {"SG", "SG", 0.0},     {"DE", "XX", std::nullopt},
      {"", "DE", std::nullopt}, {"ZA", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> there = nopayCountryDistanceKm(c.a, c.b);
    const std::optional<double> back = nopayCountryDistanceKm(c.b, c.a);
    // ASSERT ends the test on a mismatch, so the dereference of the distance below cannot touch an
    // empty optional.
    ASSERT_EQ(there.has_value(), c.km.has_value()) << c.a << "-" << c.b;
    if (!c.km) continue;
    // The tolerance of 0.05 km matches the rounding of the expected values to one decimal.
    EXPECT_NEAR(*there, *c.km, 0.05) << c.a << "-" << c.b;
    // Swapping the codes only flips the sign of the half-angle sines, which are then squared.
    EXPECT_DOUBLE_EQ(*there, *back) << c.a << "-" << c.b << " is symmetric";
  }
  // Exact equality holds because the table and the test use the same decimal literal, with no
  // arithmetic between them.
  EXPECT_EQ(nopayCountryCentre("sg")->lat, 1.35);
  EXPECT_EQ(nopayCountryCentre("AR")->lon, -58.4);
}

TEST(QuizDistanceTest, DistanceKeyPutsTheCountryFirstAndUnknownPlacesLast) {
  constexpr double kFar = std::numeric_limits<double>::max();
  EXPECT_EQ(nopayExitDistanceKey("de", quizExit("DE", 5)), -1);
  // XX has no centre, so only the same-country check, made before the distance lookup, can give -1
  // here.
  EXPECT_EQ(nopayExitDistanceKey("XX", quizExit("xx", 5)), -1) << "no centre, but the same country";
  EXPECT_EQ(nopayExitDistanceKey("DE", quizExit("XX", 5)), kFar);
  EXPECT_EQ(nopayExitDistanceKey("DE", quizExit("", 5)), kFar);
  // Two empty codes are equal as text, so this fails if the same-country check stops refusing
  // empty codes.
  EXPECT_EQ(nopayExitDistanceKey("", quizExit("", 5)), kFar) << "an empty code is no country";
  EXPECT_NEAR(nopayExitDistanceKey("DE", quizExit("NL", 5)), 367.8, 0.05);
}

// Checks nopayQuizOrder for each purpose, for home countries with and without the Russia rule, and
// for ties, by comparing the resulting cids.
TEST(QuizOrderTest, OrderByPurpose) {
  const NopayQuizAnswers none = kNopayInitialQuizAnswers;
  const NopayQuizAnswers speed = none.copyWith({.purpose = NopayQuizPurpose::speed});
  const NopayQuizAnswers foreign = none.copyWith({.purpose = NopayQuizPurpose::foreignAny});
  // The country's name is left out because the ordering reads only the code.
  const auto wanting = [&](std::string code) {
    return none.copyWith({.purpose = NopayQuizPurpose::country, .countryWanted = code});
  };
  const NopayQuizAnswers countryWithoutCode = none.copyWith({.purpose = NopayQuizPurpose::country});
  // These are listed by rising time, the exact reverse of their distance from DE, so a sort by
  // time could not pass the cases that want DE.
  const std::vector<NopayQuizExit> fnd = {quizExit("FR", 10), quizExit("NL", 50), quizExit("DE", 90)};
  // FI has no mark and NL is marked false, so both kinds of exit that do not count as open are
  // present. With home RU, DE at 300 ms must still come before NL at 5 ms.
  const std::vector<NopayQuizExit> ru = {quizExit("FI", 20), quizExit("DE", 300, true), quizExit("NL", 5, false),
                                         quizExit("SE", 100, true)};
  struct Case {
    const char* what;
    NopayQuizAnswers answers;
    NopayQuizMeasure measure;
    Cids order;
  };
  // In the row that wants XX, the XX exit gets key -1 and the others all get the largest double,
  // so time decides among them: 5, 10, 40. The cid "5" is the exit with an empty country. In the
  // unknown-place row, AU at 900 ms has a finite distance and so precedes exits of 1 and 2 ms.
  const std::vector<Case> cases = {
      {"speed: fastest first, whatever the home", speed, quizMeasure(ru, "RU"), {"NL5", "FI20", "SE100", "DE300"}},
      {"wanted country first, then by distance", wanting("DE"), quizMeasure(fnd), {"DE90", "NL50", "FR10"}},
      {"wanted code in any case", wanting("de"), quizMeasure(fnd), {"DE90", "NL50", "FR10"}},
      {"wanted country missing", wanting("DE"), quizMeasure({fnd[0], fnd[1]}), {"NL50", "FR10"}},
      {"equal distance: faster first", wanting("DE"),
       quizMeasure({quizExit("NL", 70, {}, "slow"), quizExit("NL", 30, {}, "quick")}), {"quick", "slow"}},
      {"wanted code without centre: its exits first, the rest by time", wanting("XX"),
       quizMeasure({quizExit("FR", 40), quizExit("XX", 90), quizExit("DE", 10), quizExit("", 5)}),
       {"XX90", "5", "DE10", "FR40"}},
      {"exits of unknown place after every located one", wanting("DE"),
       quizMeasure({quizExit("", 1, {}, "nowhere"), quizExit("QQ", 2), quizExit("AU", 900)}),
       {"AU900", "nowhere", "QQ2"}},
      {"home RU: open from Russia first, each group by time", foreign, quizMeasure(ru, "RU"),
       {"SE100", "DE300", "NL5", "FI20"}},
      {"home ru in lower case is RU", none, quizMeasure(ru, "ru"), {"SE100", "DE300", "NL5", "FI20"}},
      {"other home: by time alone", foreign, quizMeasure(ru, "KZ"), {"NL5", "FI20", "SE100", "DE300"}},
      {"purpose country without a code orders as foreign", countryWithoutCode, quizMeasure(ru, "RU"),
       {"SE100", "DE300", "NL5", "FI20"}},
      {"equal times keep the measure's order", foreign,
       quizMeasure({quizExit("FR", 0, {}, "a"), quizExit("DE", 0, {}, "b"), quizExit("NL", 0, {}, "c")}),
       {"a", "b", "c"}},
      {"no exits", speed, quizMeasure({}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cidsOf(nopayQuizOrder(c.answers, c.measure)), c.order) << c.what;
  }
}

// Times must not matter here: de-b at 50 ms stays ahead of de-a at 20 ms because both have key -1
// and de-b is given first. NL at about 368 km precedes FR at about 474 km, and the two unknown
// places keep their given order at the end.
TEST(QuizOrderTest, NearestFirstIsStableOnEqualKeys) {
  const std::vector<NopayQuizExit> exits = {quizExit("", 1, {}, "nowhere"), quizExit("FR", 9),
                                            quizExit("DE", 50, {}, "de-b"), quizExit("XX", 3),
                                            quizExit("NL", 1), quizExit("de", 20, {}, "de-a")};
  EXPECT_EQ(cidsOf(nopayNearestFirst("de", exits)), (Cids{"de-b", "de-a", "NL1", "FR9", "nowhere", "XX3"}));
  EXPECT_TRUE(nopayNearestFirst("DE", {}).empty());
}

// Walks nopayTestExitFor through its stages: an exit in the country, then the nearest located one,
// then the fastest.
TEST(QuizOrderTest, TestExitForACountry) {
  struct Case {
    const char* what;
    const char* country;
    std::vector<NopayQuizExit> exits;
    std::optional<std::string> cid;
  };
  // For DE, NL at 90 ms beats FR at 5 ms because it is nearer. "quick" and "late" tie on distance
  // and time, so the earlier one must win. QQ yields no distance to any exit, which leaves the
  // choice to time, where "first" and "second" tie at 7 ms.
  const std::vector<Case> cases = {
      {"no exits", "DE", {}, std::nullopt},
      {"the first exit in the country, not the fastest",
       "de", {quizExit("NL", 1), quizExit("DE", 80, {}, "de1"), quizExit("DE", 10, {}, "de2")}, "de1"},
      {"else the nearest", "DE", {quizExit("FR", 5), quizExit("NL", 90), quizExit("AU", 1)}, "NL90"},
      {"equal distance: the faster", "DE",
       {quizExit("NL", 90, {}, "slow"), quizExit("NL", 20, {}, "quick"), quizExit("NL", 20, {}, "late")}, "quick"},
      {"unknown places are passed over while a located one exists", "DE",
       {quizExit("", 1), quizExit("XX", 1), quizExit("AU", 700)}, "AU700"},
      {"the wanted code has no centre: the fastest, the earlier on ties", "QQ",
       {quizExit("FR", 40), quizExit("DE", 7, {}, "first"), quizExit("NL", 7, {}, "second")}, "first"},
  };
  for (const Case& c : cases) {
    const std::optional<NopayQuizExit> exit = nopayTestExitFor(c.country, c.exits);
    // Comparing optionals makes an unexpected missing exit a reported failure, not a dereference
    // of nothing.
    EXPECT_EQ(exit ? std::optional<std::string>(exit->cid) : std::nullopt, c.cid) << c.what;
  }
}

}  // namespace
}  // namespace korvel::app
