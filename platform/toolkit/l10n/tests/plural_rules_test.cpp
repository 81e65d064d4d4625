/*
 * Checks that a count is mapped to the plural category of its language, and that category names
 * convert to text and back. Rules are built from a locale and then asked for one count at a time.
 * Counts are doubles, so fractions and non-finite values are valid input.
 */
#include "platform/toolkit/l10n/plural_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel::toolkit::l10n {
namespace {

using C = PluralCategory;

TEST(PluralRulesTest, SelectsTheCldrCategoryOfEachLanguage) {
  struct Case {
    const char* language;
    double count;
    PluralCategory category;
  };
  // Russian and Polish part at 21: Russian gives "one", while Polish keeps "one" for exactly 1 and
  // gives "many". In both, 12 is "many" although 22 would be "few". Arabic 103 is "few" because
  // its last two digits decide.
  const std::vector<Case> cases = {
      {"en", 0, C::other},  {"en", 1, C::one},    {"en", 2, C::other},  {"en", 1.5, C::other},
      {"ru", 1, C::one},    {"ru", 21, C::one},   {"ru", 2, C::few},    {"ru", 24, C::few},
      {"ru", 5, C::many},   {"ru", 11, C::many},  {"ru", 12, C::many},  {"ru", 1.5, C::other},
      {"ar", 0, C::zero},   {"ar", 1, C::one},    {"ar", 2, C::two},    {"ar", 3, C::few},
      {"ar", 103, C::few},  {"ar", 11, C::many},  {"ar", 100, C::other}, {"pl", 1, C::one},
      {"pl", 3, C::few},    {"pl", 22, C::few},   {"pl", 5, C::many},   {"pl", 12, C::many},
      {"pl", 21, C::many},  {"pl", 1.5, C::other}, {"ja", 0, C::other},  {"ja", 1, C::other},
      {"ja", 2, C::other},  {"fr", 0, C::one},    {"fr", 1, C::one},    {"fr", 2, C::other},
      // A deprecated code takes its current language's rules.
      {"iw", 2, C::two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
    EXPECT_EQ(PluralRules::forLocale(Locale(c.language)).select(c.count), c.category);
  }
}

TEST(PluralRulesTest, NonFiniteCountsAreOther) {
  const PluralRules english = PluralRules::forLocale(Locale("en"));
  // These values have no digits to apply a rule to, so they take the catch-all category.
  EXPECT_EQ(english.select(std::numeric_limits<double>::quiet_NaN()), C::other);
  EXPECT_EQ(english.select(std::numeric_limits<double>::infinity()), C::other);
}

TEST(PluralRulesTest, CategoryNamesRoundTrip) {
  for (const C c : {C::zero, C::one, C::two, C::few, C::many, C::other}) {
    EXPECT_EQ(pluralCategoryFromName(pluralCategoryName(c)), c);
  }
  // An unknown name gives nullopt and not "other", so a caller can tell a misspelt form from the
  // real catch-all.
  EXPECT_EQ(pluralCategoryFromName("plenty"), std::nullopt);
}

}  // namespace
}  // namespace korvel::toolkit::l10n
