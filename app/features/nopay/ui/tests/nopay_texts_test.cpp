/*
 * Checks the text helpers against a tiny translation table whose entries print the arguments they
 * receive. The number helpers are tried at their edges: negative input, padding, and values of an
 * hour or more. The lookup helpers are tried with keys the table has and keys it lacks, since a
 * missing key comes back as itself and the price line relies on that.
 */
#include "app/features/nopay/ui/texts/nopay_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/civil_time.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::l10n::Locale;
using toolkit::l10n::Localizations;
using toolkit::l10n::Translations;

// The texts show their arguments so a test sees which values were passed.
Localizations texts() {
  // The gaps matter to the tests: quiz_title exists only under the a2c prefix and there is no
  // per_year entry. Adding either one would make the missing-key checks fail.
  return Localizations(Locale("en"), Translations::parse(R"({
      "nopay.a.dur_min_sec": "m={m} s={s}",
      "nopay.a.check_foreign": "Foreign",
      "nopay.a.check_video": "Video",
      "nopay.a.check_social": "Social",
      "nopay.a.check_messenger": "Messengers",
      "nopay.a.check_direct": "{country} direct",
      "nopay.a.check_speed": "Speed",
      "nopay.a2c.quiz_title": "Quiz",
      "nopay.a1.per_month": "{price} a month"
  })"),
                       Locale("en"), Translations());
}

TEST(NopayTextsTest, CountdownPadsMinutesToTwoDigitsAndClampsNegatives) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // There is no hours field: 3599 is 59 * 60 + 59 and gives 59:59, while 6000 is 100 whole minutes
  // and keeps all three digits.
  for (const Case& c : std::vector<Case>{
           {0, "00:00"}, {-5, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {6000, "100:00"}, {600, "10:00"}}) {
    EXPECT_EQ(npCountdown(c.seconds), c.text) << c.seconds;
  }
}

TEST(NopayTextsTest, DurationPassesUnpaddedMinutesAndSeconds) {
  const Localizations t = texts();
  // 125 is 2 * 60 + 5, and the 5 arrives without a leading zero because the translation decides
  // the layout. An hour stays 60 minutes, as in the countdown.
  EXPECT_EQ(npDuration(t, 125), "m=2 s=5");
  EXPECT_EQ(npDuration(t, -1), "m=0 s=0");
  EXPECT_EQ(npDuration(t, 3600), "m=60 s=0");
}

TEST(NopayTextsTest, ClockShowsTheLocalTimeOfDay) {
  const time::WallTime utc0605 = time::WallTime{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}} + 6h + 5min;
  // Passing the offset as a function replaces the default, the process's own zone, so the result
  // is the same on any machine. 06:05 plus three hours is 09:05.
  EXPECT_EQ(npClock(utc0605, [](time::WallTime) { return std::chrono::seconds(3h); }), "09:05")
      << "UTC is turned into local time first";
  EXPECT_EQ(npClock(utc0605, [](time::WallTime) { return std::chrono::seconds(0); }), "06:05");
  // 06:05 minus seven hours is 55 minutes before midnight, which must wrap to 23:05 and not turn
  // negative.
  EXPECT_EQ(npClock(utc0605, [](time::WallTime) { return std::chrono::seconds(-7h); }), "23:05")
      << "a zone behind UTC goes to the day before";
}

TEST(NopayTextsTest, FamiliesPrefixTheirKeysAndMissingKeysShowThemselves) {
  const Localizations t = texts();
  EXPECT_EQ(npBcTr(t, "quiz_title"), "Quiz");
  EXPECT_EQ(npTr(t, "quiz_title"), "nopay.a.quiz_title") << "each family has its own prefix";
  EXPECT_EQ(npTr(t, "check_direct", {{"country", "Spain"}}), "Spain direct");
}

TEST(NopayTextsTest, PriceLineFallsBackToItsRussianTextWithTheSameArguments) {
  const Localizations t = texts();
  // A price line carries its key, its Russian template and the arguments for both. The two lines
  // differ in whether the table has the key, so only the second one reaches the template.
  const NopayPriceLine known{"nopay.a1.per_month", "{price} в месяц", {{"price", "4.99 USD"}}};
  const NopayPriceLine unknown{"nopay.a1.per_year", "{price} в год", {{"price", "39 USD"}}};
  EXPECT_EQ(npPrice(t, known), "4.99 USD a month");
  EXPECT_EQ(npPrice(t, unknown), "39 USD в год");
}

TEST(NopayTextsTest, EveryCheckHasItsNameAndTheDirectOneNamesTheCountry) {
  const Localizations t = texts();
  struct Case {
    NopayCheckCategory category;
    const char* name;
  };
  // The country is passed for all six categories, but only the direct check may show it. A
  // category added to the enum needs a row here, as nothing else in this test would notice it.
  for (const Case& c : std::vector<Case>{{NopayCheckCategory::foreign, "Foreign"},
                                         {NopayCheckCategory::video, "Video"},
                                         {NopayCheckCategory::social, "Social"},
                                         {NopayCheckCategory::messenger, "Messengers"},
                                         {NopayCheckCategory::localDirect, "Russia direct"},
                                         {NopayCheckCategory::speed, "Speed"}}) {
    EXPECT_EQ(npCheckName(t, c.category, "Russia"), c.name);
  }
}

}  // namespace
}  // namespace korvel::app
