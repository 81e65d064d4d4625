/*
 * Checks lookups in one language's texts with English behind them: texts with arguments, plural
 * forms, and the report made when a key is absent. JSON constants are parsed into Translations,
 * make() pairs a language with English, and a hook appends each report to `missing`. A lookup
 * tries the language's own texts, then English, and ends at the key itself. Reports pile up
 * through a test, so the sizes and indexes asserted depend on the order of the lookups.
 */
#include "platform/toolkit/l10n/localizations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::toolkit::l10n {
namespace {

const char* const kEnglish = R"({
  "greeting": "Hello {name}",
  "only_english": "English only",
  "ip": "IP {}",
  "zel_duration": {"month": {"one": "{count} month", "other": "{count} months"}},
  "recurring_slots": {"one": "{count} slot", "other": "{count} slots"},
  "plain_count": "{count} things"
})";

// recurring_slots has only an "other" form here, and only_english, ip and plain_count are absent,
// which the fallback tests rely on.
const char* const kRussian = R"({
  "greeting": "Привет, {name}",
  "zel_duration": {"month": {"one": "{count} месяц", "few": "{count} месяца", "many": "{count} месяцев",
                             "other": "{count} месяца"}},
  "recurring_slots": {"other": "{count} мест"}
})";

// The forms are named after their categories, so a result shows directly which one was picked.
const char* const kArabic = R"({
  "zel_duration": {"month": {"zero": "zero", "one": "one", "two": "two", "few": "few {count}",
                             "many": "many {count}", "other": "other {count}"}}
})";

class LocalizationsTest : public ::testing::Test {
 protected:
  // The hook captures `this`, so the returned object must not be used after the fixture is gone.
  // `text` must be a JSON object, or parse throws.
  Localizations make(const char* language, const char* text) {
    return Localizations(Locale(language), Translations::parse(text), Locale("en"), Translations::parse(kEnglish),
                         [this](const MissingKey& m) { missing.push_back(m); });
  }
  std::vector<MissingKey> missing;
};

TEST_F(LocalizationsTest, TranslatesWithArgumentsAndFallsBackPerKey) {
  const Localizations ru = make("ru", kRussian);
  EXPECT_EQ(ru.tr("greeting", {{"name", "Ада"}}), "Привет, Ада");
  EXPECT_TRUE(missing.empty());

  // Missing in Russian: English, reported as found in the fallback.
  EXPECT_EQ(ru.tr("only_english"), "English only");
  EXPECT_EQ(ru.tr("ip", Args::positional({"10.0.0.1"})), "IP 10.0.0.1");
  // Two reports from three lookups: the greeting was found in Russian and added none.
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].key, "only_english");
  EXPECT_EQ(missing[0].locale, Locale("ru"));
  EXPECT_TRUE(missing[0].fromFallback);

  // Missing everywhere: the key itself, arguments not applied.
  EXPECT_EQ(ru.tr("no_such_key", {{"name", "x"}}), "no_such_key");
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_FALSE(missing[2].fromFallback);
  // find() looks only in the language's own texts, so a key that English has still gives null.
  EXPECT_EQ(ru.find("only_english"), nullptr);
}

TEST_F(LocalizationsTest, PluralPicksTheFormOfTheLanguagesCategory) {
  const Localizations en = make("en", kEnglish);
  const Localizations ru = make("ru", kRussian);
  const Localizations ar = make("ar", kArabic);
  struct Case {
    const Localizations* l10n;
    double count;
    const char* expected;
  };
  // In Russian 21 takes "one" as 1 does, and 5 takes "many". 1.5 takes "other", whose text here is
  // the same as that of "few".
  const std::vector<Case> cases = {
      {&en, 1, "1 month"},      {&en, 0, "0 months"},     {&en, 2, "2 months"},    {&en, 1.5, "1.5 months"},
      {&ru, 1, "1 месяц"},      {&ru, 21, "21 месяц"},    {&ru, 3, "3 месяца"},    {&ru, 5, "5 месяцев"},
      {&ru, 1.5, "1.5 месяца"}, {&ar, 0, "zero"},         {&ar, 1, "one"},         {&ar, 2, "two"},
      {&ar, 3, "few 3"},        {&ar, 11, "many 11"},     {&ar, 100, "other 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.l10n->languageCode() + " " + std::to_string(c.count));
    EXPECT_EQ(c.l10n->plural("zel_duration.month", c.count), c.expected);
  }
  EXPECT_TRUE(missing.empty());
}

TEST_F(LocalizationsTest, PluralFallsBackToOtherThenEnglishThenTheKey) {
  const Localizations ru = make("ru", kRussian);
  // Russian has only "other" for slots: every count takes it, nothing reported.
  EXPECT_EQ(ru.plural("recurring_slots", 1), "1 мест");
  EXPECT_TRUE(missing.empty());
  // A plain text serves every count.
  EXPECT_EQ(make("en", kEnglish).plural("plain_count", 4), "4 things");
  // Not in Russian at all: English, chosen by English rules (21 is "other" there).
  const Localizations ar = make("ar", "{}");
  EXPECT_EQ(ar.plural("recurring_slots", 1), "1 slot");
  // The category is worked out again for English: under Arabic rules 21 is "many", a form the
  // English text does not have.
  EXPECT_EQ(ar.plural("recurring_slots", 21), "21 slots");
  EXPECT_EQ(ar.plural("nothing_here", 3), "nothing_here");
  // One report for each Arabic lookup: two found in English, one nowhere. The Russian and
  // plain_count lookups added none.
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_TRUE(missing[0].fromFallback);
  EXPECT_FALSE(missing[2].fromFallback);
}

TEST_F(LocalizationsTest, AGivenCountArgumentWinsOverTheDigits) {
  const Localizations en = make("en", kEnglish);
  // The number still picks the form, 1 giving "one"; the caller's argument only replaces the
  // digits written for {count}.
  EXPECT_EQ(en.plural("zel_duration.month", 1, {{"count", "one"}}), "one month");
  EXPECT_EQ(en.plural("zel_duration.month", 3, {{"unused", "x"}}), "3 months");
}

TEST_F(LocalizationsTest, CarriesLocaleDirectionAndCategory) {
  const Localizations ar = make("ar", kArabic);
  EXPECT_EQ(ar.textDirection(), TextDirection::rtl);
  EXPECT_EQ(ar.pluralCategory(2), PluralCategory::two);
  EXPECT_EQ(make("en", kEnglish).textDirection(), TextDirection::ltr);
  // A set without texts still knows its locale, so the direction is right while tr() shows keys.
  const Localizations none = Localizations::empty(Locale("ur"));
  EXPECT_EQ(none.tr("greeting"), "greeting");
  EXPECT_EQ(none.textDirection(), TextDirection::rtl);
}

TEST(FormatCountTest, WritesPlainDecimalDigits) {
  EXPECT_EQ(formatCount(3), "3");
  EXPECT_EQ(formatCount(-2), "-2");
  // Ordinary formatting keeps the sign of negative zero and would write "-0".
  EXPECT_EQ(formatCount(-0.0), "0");
  EXPECT_EQ(formatCount(1.5), "1.5");
  // Seven digits must stay whole; a default precision of six would turn them into an exponent
  // form.
  EXPECT_EQ(formatCount(1234567), "1234567");
}

}  // namespace
}  // namespace korvel::toolkit::l10n
