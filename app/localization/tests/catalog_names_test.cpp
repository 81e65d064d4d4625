// Country and city names in the app's language: the built-in country tables by code, English
// names back to codes, and the pick among the names the backend sends.

#include "app/localization/catalog_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/localization/app_language.h"
#include "app/localization/catalog_country_tables.h"

namespace korvel::app {
namespace {

using Name = std::optional<std::string>;

// Covers both separators, mixed case and surrounding blanks, and "cn" both alone and as a region:
// "ZH_cn" gives "zh" from its first piece, "cn" through the special reading.
TEST(CatalogNamesTest, ALanguageKeyInNormalForm) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"zh-Hant-TW", "zh"}, {"ZH_cn", "zh"}, {"cn", "zh"}, {" CN ", "zh"}, {"pt_BR", "pt"}, {"EN", "en"}, {"", ""}};
  for (const auto& [key, normal] : cases) EXPECT_EQ(primaryLanguageSubtag(key), normal) << key;
}

TEST(CatalogNamesTest, CountryNameForCode) {
  struct Case {
    std::optional<std::string> code;
    const char* language;
    Name name;
  };
  // The three " US " rows take the three routes in turn: the Chinese column, the further
  // languages' table, and the English fallback for a language neither table covers. "usa" is
  // refused for its length, although the reverse lookup accepts it as an alias.
  const std::vector<Case> cases = {
      {" US ", "zh-Hant-TW", "美国"},
      {" US ", "de-AT", "USA"},
      {" US ", "ko", "United States"},
      {"us", "EN_gb", "United States"},
      {"de", "ru", "Германия"},
      {"DE", "cn", "德国"},
      {"am", "de", "Armenia"},  // no row in the further languages' table
      {"ch", "id", "Swiss"},
      {"tr", "ur", "ترکیہ"},
      {"cz", "pt-PT", "Chéquia"},
      {"hk", "ar", "هونغ كونغ"},
      {"ae", "en", "UAE"},
      {"usa", "en", std::nullopt},
      {"kr", "en", std::nullopt},  // two letters that no table holds
      {"", "en", std::nullopt},
      {std::nullopt, "en", std::nullopt},
  };
  for (const Case& c : cases) {
    // The view points into the case's own string, which lives in `cases` for the whole loop. An
    // absent code stays absent, so the function's first check is exercised too.
    const std::optional<std::string_view> code = c.code ? std::optional<std::string_view>(*c.code) : std::nullopt;
    EXPECT_EQ(countryNameForCode(code, c.language), c.name) << c.code.value_or("(none)") << " in " << c.language;
  }
}

// Mixes names found in the country table ("UAE", "Netherlands") with names found only as aliases
// ("United Arab Emirates", "holland"). "TÜRKIYE" would fail with ASCII-only lowering, because its
// "Ü" would stay a capital.
TEST(CatalogNamesTest, CountryCodeForEnglishName) {
  const std::vector<std::pair<std::string, Name>> cases = {
      {"Czech Republic", "cz"},     {"  UNITED KINGDOM ", "gb"}, {"Türkiye", "tr"},       {"TÜRKIYE", "tr"},
      {"turkey", "tr"},             {"United Arab Emirates", "ae"}, {"UAE", "ae"},      {"united states of america", "us"},
      {"USA", "us"},                {"uk", "gb"},                 {"Great Britain", "gb"}, {"The Netherlands", "nl"},
      {"holland", "nl"},            {"Netherlands", "nl"},        {"Atlantis", std::nullopt}, {"", std::nullopt},
      {"   ", std::nullopt},        {"Korea", std::nullopt}};
  for (const auto& [name, code] : cases) EXPECT_EQ(countryCodeForEnglishName(name), code) << "\"" << name << "\"";
}

TEST(CatalogNamesTest, TheNameToShowFromTheBackendsNames) {
  struct Case {
    const char* what;
    std::vector<LanguageName> names;
    const char* language;
    std::optional<std::string_view> countryCode;
    Name picked;
  };
  // Each row separates one step of the order from the next. With "fr" and "NL" the built-in
  // "Pays-Bas" wins over the English pair, but a French pair, "Hollande", wins over the built-in
  // name. With "ru" the same code does not help, since the further table has no Russian column.
  const std::vector<Case> cases = {
      {"a blank name in the language is ignored", {{"EN", " Germany "}, {"ru", "   "}}, "ru", std::nullopt, "Germany"},
      {"keys and language in normal form", {{"en", "China"}, {"zh-Hans-CN", "中国"}}, "cn", std::nullopt, "中国"},
      {"the built-in name of a further language", {{"en", "Netherlands"}}, "fr", "NL", "Pays-Bas"},
      {"no built-in Russian name here", {{"en", "Netherlands"}}, "ru", "NL", "Netherlands"},
      {"the backend's name before the built-in one", {{"fr", "Hollande"}, {"en", "Netherlands"}}, "fr", "nl", "Hollande"},
      {"a code without a row", {{"en", "Armenia"}}, "de", "am", "Armenia"},
      {"no English: the first kept", {{"fi", "Suomi"}, {"sv", "Finland"}}, "de", std::nullopt, "Suomi"},
      {"the first of two in the language", {{"de", "Köln"}, {"de", "Koeln"}}, "de-DE", std::nullopt, "Köln"},
      {"no names", {}, "en", std::nullopt, std::nullopt},
      {"only blank names", {{"en", " "}, {"ru", ""}}, "en", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(localizedCatalogName(c.names, c.language, c.countryCode), c.picked) << c.what;
}

// The tables as the lookups rely on them: codes lower case and unique, every further row
// also in the country table, with a name in each of the nine languages the backend leaves
// to us, which are the app's languages beside English, Russian and Chinese.
TEST(CatalogNamesTest, TheTablesHoldTogether) {
  std::set<std::string_view> codes;
  for (const catalog::CountryRow& row : catalog::countries()) {
    // insert reports false for a code already seen. The finders stop at the first match, so a
    // duplicate row would be dead data.
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    // The finders compare exactly with a lower-cased code, so a row with a capital in its code
    // could never be found.
    EXPECT_EQ(lowerCasedName(row.code), row.code);
    EXPECT_FALSE(row.english.empty() || row.russian.empty() || row.chinese.empty()) << row.code;
  }
  std::set<std::string_view> further;
  for (const catalog::FurtherRow& row : catalog::furtherLanguages()) {
    EXPECT_TRUE(further.insert(row.code).second) << row.code;
    // A further row outside the country table would have no English name to fall back on for
    // languages such as "ko".
    EXPECT_TRUE(codes.contains(row.code)) << row.code;
    // furtherName returns whatever the column holds, so an empty entry would be shown as the name
    // instead of leading to a fallback.
    for (std::string_view name : row.names) EXPECT_FALSE(name.empty()) << row.code;
  }
  // Keeps the reverse lookup from returning a code that the country table cannot name.
  for (const catalog::EnglishAlias& alias : catalog::englishAliases()) EXPECT_TRUE(codes.contains(alias.code)) << alias.name;
  std::set<std::string_view> nine(catalog::kFurtherLanguages.begin(), catalog::kFurtherLanguages.end());
  std::set<std::string_view> left;
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code != "en" && language.code != "ru" && language.code != "zh") left.insert(language.code);
  }
  // Sets ignore order, so this pins which nine languages there are. The order of the columns shows
  // only in the name cases, such as "ch" in "id" giving "Swiss". A new app language fails here
  // until it gets a column or joins the three exceptions above.
  EXPECT_EQ(nine, left);
}

}  // namespace
}  // namespace korvel::app
