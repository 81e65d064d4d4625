// The app's twelve languages, their order, their alphabetical order on the language page and
// the web site path prefix of a language.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/localization/app_language.h"
#include "app/localization/website_locale_prefix.h"

namespace korvel::app {
namespace {

// Pins content and order together: entry i of all() is compared with row i, and supportedLocales()
// must run in the same order.
TEST(AppLanguageTest, TheTwelveLanguagesInTheirOrderWithTheirFlags) {
  struct Row {
    const char* code;
    const char* name;
    const char* flag;
  };
  const std::vector<Row> expected = {
      {"en", "English", "GB"},          {"ru", "Русский", "RU"}, {"zh", "中文", "CN"},     {"pt", "Português", "PT"},
      {"es", "Español", "ES"},          {"de", "Deutsch", "DE"}, {"fr", "Français", "FR"}, {"tr", "Türkçe", "TR"},
      {"it", "Italiano", "IT"},         {"id", "Bahasa Indonesia", "ID"}, {"ur", "اردو", "PK"},
      {"ar", "العربية", "SA"}};
  const std::vector<AppLanguage>& all = AppLanguage::all();
  // An assertion that ends the test, because the loop below indexes `expected` by the size of
  // all().
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].code, expected[i].code) << i;
    EXPECT_EQ(all[i].nativeName, expected[i].name) << i;
    EXPECT_EQ(all[i].flagCountry, expected[i].flag) << i;
    EXPECT_EQ(AppLanguage::supportedLocales()[i], toolkit::l10n::Locale(expected[i].code)) << "language only";
  }
  EXPECT_EQ(AppLanguage::find("ur")->nativeName, "اردو");
  // An unsupported language yields a null pointer, so callers have to check before reading the
  // entry.
  EXPECT_EQ(AppLanguage::find("ko"), nullptr);
}

// The expected order follows code values and not any language's collation: Latin names come first,
// then Cyrillic, Arabic script and Chinese. "اردو" and "العربية" begin with the same letter, so
// their second letters decide.
TEST(AppLanguageTest, TheAlphabeticalOrderIsByLowerCasedNameInCodeUnits) {
  std::vector<std::string> names;
  for (const AppLanguage& language : AppLanguage::alphabetical()) names.push_back(language.nativeName);
  EXPECT_EQ(names, (std::vector<std::string>{"Bahasa Indonesia", "Deutsch", "English", "Español", "Français",
                                             "Italiano", "Português", "Türkçe", "Русский", "اردو", "العربية", "中文"}));
}

// Chinese is the one language whose prefix differs from its code: "zh" becomes "/cn". The code
// "cn" itself is treated like the unsupported "ko", unlike in primaryLanguageSubtag, which reads
// it as "zh".
TEST(WebsiteLocalePrefixTest, OnlyTheLanguagePartCountsInAnyCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en", ""},         {"EN-US", ""},     {"ru", "/ru"},       {"zh", "/cn"},  {"zh-Hant-TW", "/cn"},
      {"ZH_hans", "/cn"}, {"pt_BR", "/pt"},  {"es", "/es"},       {"de-AT", "/de"}, {"fr", "/fr"},
      {"tr", "/tr"},      {"it", "/it"},     {"id", "/id"},       {"ur", "/ur"},  {"ar", "/ar"},
      {"ko", ""},         {"", ""},          {"cn", ""},          {"-ru", ""}};
  for (const auto& [code, prefix] : cases) EXPECT_EQ(websiteLocalePrefix(code), prefix) << "\"" << code << "\"";
}

}  // namespace
}  // namespace korvel::app
