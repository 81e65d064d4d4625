// The translation files the app ships (app/assets/translations), one per language of the
// app's language list, each measured against English.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/localization/app_language.h"
#include "app/localization/tests/translation_file_check.h"
#include "platform/toolkit/l10n/translation_loader.h"

namespace korvel::app {
namespace {

namespace check = translation_check;

// Shared by the checker and the app's loader below, so both tests look at the same files.
const std::filesystem::path kFolder = std::filesystem::path(KORVEL_APP_ASSETS_DIR) / "translations";

// Puts each problem on its own indented line, so that one failure message can list them all.
std::string joinedProblems(const check::Problems& problems) {
  std::string out;
  for (const std::string& problem : problems) out += "\n  " + problem;
  return out;
}

// Reads and flattens one language's file. Problems are added to the caller's list, and a document
// that cannot be read gives an empty set of texts instead of stopping the test.
check::Texts shippedTexts(const std::string& code, check::Problems& problems) {
  const std::string name = code + ".json";
  const auto document = check::readDocument(kFolder / name, problems);
  return document ? check::textsOf(*document, name, problems) : check::Texts{};
}

TEST(ShippedTranslationsTest, EveryLanguageHasEveryEnglishKeyWithItsPlaceholdersAndPluralForms) {
  // One list collects the problems of all languages, so a single run shows everything that needs
  // mending.
  check::Problems problems;
  const check::Texts english = shippedTexts("en", problems);
  // Stops here because the comparisons below would have nothing to measure against.
  ASSERT_FALSE(english.empty()) << "no English texts in " << kFolder << joinedProblems(problems);
  // The list includes English, which is compared with itself; its keys then match trivially, but
  // its plural forms are still checked against the English rules.
  for (const AppLanguage& language : AppLanguage::all()) {
    const check::Texts texts = shippedTexts(language.code, problems);
    const check::Problems found = check::compareWithEnglish(english, texts, language.code, language.code + ".json");
    problems.insert(problems.end(), found.begin(), found.end());
  }
  EXPECT_TRUE(problems.empty()) << joinedProblems(problems);
}

// The app reads the same files through its own loader: each language answers every one of
// its texts as written, and skips nothing.
TEST(ShippedTranslationsTest, TheAppsLoaderReadsEveryTextOfEveryLanguage) {
  const toolkit::l10n::AssetTranslationLoader loader(kFolder);
  for (const AppLanguage& language : AppLanguage::all()) {
    SCOPED_TRACE(language.code);
    check::Problems problems;
    const check::Texts texts = shippedTexts(language.code, problems);
    // The loader's result is compared only with texts the checker read without problems, so a
    // mismatch below points to the loader and not to a faulty file.
    ASSERT_TRUE(problems.empty()) << joinedProblems(problems);
    const toolkit::l10n::Translations loaded = loader.loadNow(toolkit::l10n::Locale(language.code));
    EXPECT_TRUE(loaded.skippedKeys().empty());
    // The count catches a key that only the loader has, which the lookups below would not notice.
    EXPECT_EQ(loaded.size(), texts.size());
    for (const auto& [key, text] : texts) {
      const std::string* found = loaded.find(key);
      // Fatal, because the next line dereferences the pointer.
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(*found, text) << key;
    }
  }
}

// The plural check is only as good as the rule data behind it: rules falling back to the
// root ("other" for every language) would pass any file.
TEST(ShippedTranslationsTest, PluralCategoriesComeFromTheLanguagesRules) {
  using Set = std::set<std::string>;
  // The parentheses around each Set keep the commas in its braces from splitting the macro's
  // arguments. The sets differ widely, from "other" alone for Chinese to six forms for Arabic, so
  // one rule applied to every language could not satisfy them all.
  EXPECT_EQ(check::pluralCategoriesOf("en"), (Set{"one", "other"}));
  EXPECT_EQ(check::pluralCategoriesOf("ru"), (Set{"one", "few", "many", "other"}));
  EXPECT_EQ(check::pluralCategoriesOf("ar"), (Set{"zero", "one", "two", "few", "many", "other"}));
  EXPECT_EQ(check::pluralCategoriesOf("tr"), (Set{"one", "other"}));
  EXPECT_EQ(check::pluralCategoriesOf("zh"), (Set{"other"}));
  EXPECT_EQ(check::pluralCategoriesOf("id"), (Set{"other"}));
}

// Each fault a translation file can carry is reported, and a sound file is not.
TEST(ShippedTranslationsTest, TheCheckReportsEachFaultOfAFile) {
  // A small reference file with one example of each thing the check looks at: a single
  // placeholder, two placeholders beside the product name, and a plural whose forms both carry the
  // count.
  const char* const english = R"({
    "greeting": "Hello {name}",
    "caption": "{left} of {total} days left · Korvel VPN",
    "days": {"one": "{count} day", "other": "{count} days"}
  })";
  struct Case {
    const char* what;
    const char* language;
    const char* file;
    const char* problem;  // empty: no problem at all
  };
  // The first three files are sound and mark what the check must tolerate: more plural forms than
  // English has, forms written as dotted keys, and Arabic forms that spell out zero, one or two
  // without {count}. Each later row names one fault and the message it must give. Forms and
  // placeholders are listed alphabetically in those messages, hence "few many one other" for
  // Russian.
  const std::vector<Case> cases = {
      {"sound", "ru",
       R"({"greeting": "Привет, {name}", "caption": "Осталось {left} из {total} · Korvel VPN",
           "days": {"one": "{count} день", "few": "{count} дня", "many": "{count} дней", "other": "{count} дня"}})",
       ""},
      {"plural forms written as dotted keys", "de",
       R"({"greeting": "Hallo {name}", "caption": "{left} von {total} · Korvel VPN", "days.one": "{count} Tag",
           "days.other": "{count} Tage"})",
       ""},
      {"a single-number form spells its number", "ar",
       R"({"greeting": "مرحبًا {name}", "caption": "{left} من {total} · Korvel VPN", "days": {"zero": "لا أيام",
           "one": "يوم واحد", "two": "يومان", "few": "{count} أيام", "many": "{count} يومًا", "other": "{count} يوم"}})",
       ""},
      {"missing key", "zh", R"({"greeting": "你好 {name}", "days": {"other": "{count} 天"}})", "\"caption\" is missing"},
      {"empty text", "zh", R"({"greeting": "", "caption": "{left}/{total}", "days": {"other": "{count} 天"}})",
       "\"greeting\" is empty"},
      {"key English lacks", "zh",
       R"({"greeting": "你好 {name}", "caption": "{left}/{total}", "farewell": "再见", "days": {"other": "{count} 天"}})",
       "\"farewell\" is not an English key"},
      {"renamed placeholder", "zh",
       R"({"greeting": "你好 {nome}", "caption": "{left}/{total}", "days": {"other": "{count} 天"}})",
       "\"greeting\" has placeholders {nome} where English has {name}"},
      {"dropped placeholder", "zh",
       R"({"greeting": "你好 {name}", "caption": "剩余 {left} 天", "days": {"other": "{count} 天"}})",
       "\"caption\" has placeholders {left} where English has {left} {total}"},
      {"plural lacking a form", "ru",
       R"({"greeting": "Привет, {name}", "caption": "{left} из {total}",
           "days": {"one": "{count} день", "many": "{count} дней", "other": "{count} дня"}})",
       "plural \"days\" has forms many one other where ru needs few many one other"},
      {"plural with a form the language has not", "zh",
       R"({"greeting": "你好 {name}", "caption": "{left}/{total}", "days": {"one": "1 天", "other": "{count} 天"}})",
       "plural \"days\" has forms one other where zh needs other"},
      {"plural given as a plain text", "tr",
       R"({"greeting": "Merhaba {name}", "caption": "{left}/{total}", "days": "{count} gün"})",
       "plural \"days\" is missing"},
      {"other form without the count", "tr",
       R"({"greeting": "Merhaba {name}", "caption": "{left}/{total}", "days": {"one": "{count} gün", "other": "günler"}})",
       "\"days.other\" has placeholders (none) where English has {count}"},
      {"form with a placeholder English has not", "tr",
       R"({"greeting": "Merhaba {name}", "caption": "{left}/{total}",
           "days": {"one": "{name} gün", "other": "{count} gün"}})",
       "\"days.one\" has placeholders {name} where English has {count}"},
      {"translated product name", "ru",
       R"({"greeting": "Привет, {name}", "caption": "{left} из {total} · Корвел VPN",
           "days": {"one": "{count} день", "few": "{count} дня", "many": "{count} дней", "other": "{count} дня"}})",
       "\"caption\" does not keep \"Korvel VPN\""},
      {"number in place of a text", "zh",
       R"({"greeting": "你好 {name}", "caption": 3, "days": {"other": "{count} 天"}})", "\"caption\" is a JSON number"},
  };
  check::Problems englishProblems;
  // The file names passed here and below only label the problems; the documents are parsed from
  // the strings in this test.
  const check::Texts englishTexts = check::textsOf(json::Json::parse(english), "en.json", englishProblems);
  ASSERT_TRUE(englishProblems.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check::Problems problems;
    const check::Texts texts = check::textsOf(json::Json::parse(c.file), "x.json", problems);
    const check::Problems found = check::compareWithEnglish(englishTexts, texts, c.language, "x.json");
    // Faults can come from reading the texts (a number in place of a text) or from the comparison
    // (a missing key), so both lists are joined before searching.
    problems.insert(problems.end(), found.begin(), found.end());
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(problems.empty()) << joinedProblems(problems);
      // A sound file must give no problem whatsoever, so its case ends here; the search below
      // succeeds only when something was reported.
      continue;
    }
    bool reported = false;
    // Searches for the message among all problems instead of expecting it alone. Several rows
    // shorten the caption to "{left}/{total}", which also drops "Korvel VPN" and so brings a
    // second problem of its own.
    for (const std::string& problem : problems) reported = reported || problem.find(c.problem) != std::string::npos;
    EXPECT_TRUE(reported) << "expected \"" << c.problem << "\" among" << joinedProblems(problems);
  }
}

// English itself must carry its plural forms: a plural with "other" only passes no language.
TEST(ShippedTranslationsTest, EnglishPluralsNeedEnglishForms) {
  check::Problems problems;
  const check::Texts english = check::textsOf(json::Json::parse(R"({"days": {"other": "{count} days"}})"), "en.json",
                                              problems);
  // The same texts stand on both sides, so no key or placeholder can differ. The one problem left
  // must come from the language's plural rules, which shows that the needed forms are not simply
  // copied from the English file.
  const check::Problems found = check::compareWithEnglish(english, english, "en", "en.json");
  // Fatal, because front() on an empty list is undefined.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front(), "en.json: plural \"days\" has forms other where en needs one other");
}

// A file the app would read with a key silently replaced is refused.
TEST(ShippedTranslationsTest, AKeyGivenTwiceIsRefused) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "korvel_translation_check";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "de.json";
  {
    // Binary mode writes the bytes as given, and truncation discards a file left by an earlier
    // run. The enclosing block closes the stream, so the text is on disk before readDocument opens
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Both values are valid texts; only the repeated key is wrong, so nothing else can cause the
    // refusal.
    out << R"({"cancel": "Abbrechen", "cancel": "Schließen"})";
  }
  check::Problems problems;
  // The document must be refused as a whole, not returned with one of the two values chosen.
  EXPECT_FALSE(check::readDocument(path, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems.front().find("duplicate-key"), std::string::npos) << problems.front();
  // Skipped when the fatal check above fails; the next run copes with the leftover folder, since
  // create_directories accepts an existing one and the file is truncated.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvel::app
