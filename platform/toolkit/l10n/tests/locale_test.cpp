/*
 * Checks how locale text is parsed into a canonical tag, how a wanted locale is matched against a
 * supported list, and which way a locale's text runs. Much of it is table-driven: a row goes
 * through Locale::parse, and the result is compared as a tag, handed to the matcher or asked for
 * its direction. The matching and direction tables dereference the parse result unchecked, so
 * their rows must hold only text that parses.
 */
#include "platform/toolkit/l10n/locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/l10n/locale_direction.h"
#include "platform/toolkit/l10n/locale_matching.h"

namespace korvel::toolkit::l10n {
namespace {

TEST(LocaleTest, ParsesTheUsualSpellingsIntoCanonicalForm) {
  struct Case {
    const char* text;
    std::optional<std::string> tag;  // null: refused
  };
  const std::vector<Case> cases = {
      {"en", "en"},
      {"pt_BR", "pt-BR"},
      {"pt-br", "pt-BR"},
      {"zh-Hans", "zh-Hans"},
      {"zh_hant_tw", "zh-Hant-TW"},
      {"es-419", "es-419"},
      {"en_US.UTF-8", "en-US"},
      {"sr_RS@latin", "sr-RS"},
      {"de-DE-u-co-phonebk", "de-DE"},  // extensions are ignored
      {"EN", "en"},
      // Deprecated codes become the current ones, alone and with a country.
      {"iw", "he"},
      {"iw_IL", "he-IL"},
      {"in", "id"},
      {"ji", "yi"},
      {"jw", "jv"},
      {"mo", "ro"},
      {"", std::nullopt},
      {"C", std::nullopt},
      {"POSIX", std::nullopt},
      {"english", std::nullopt},
      {"12", std::nullopt},
      {"en--US", std::nullopt},
      {"en_U$", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Locale> parsed = Locale::parse(c.text);
    // ASSERT ends the test at a mismatch, so the dereference of c.tag below is reached only when
    // both sides hold a value.
    ASSERT_EQ(parsed.has_value(), c.tag.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->toLanguageTag(), *c.tag);
    }
  }
}

TEST(LocaleTest, ComparesCanonicalFormsAndWritesBothSeparators) {
  // The constructor canonicalises as parse does: upper-case PT and lower-case br equal the parsed
  // pt-BR, so locales compare equal however they were built.
  const Locale brazil("PT", "", "br");
  EXPECT_EQ(brazil, *Locale::parse("pt-BR"));
  EXPECT_EQ(brazil.toString(), "pt_BR");
  EXPECT_EQ(brazil.languageOnly(), Locale("pt"));
  EXPECT_EQ(Locale("iw"), Locale("he"));
  EXPECT_EQ(Locale("zh", "hant", "tw").toString(), "zh_Hant_TW");
  EXPECT_EQ(canonicalLanguageCode("IN"), "id");
  EXPECT_EQ(canonicalLanguageCode("ru"), "ru");
  EXPECT_EQ(canonicalLanguageCode(""), "");
}

TEST(LocaleMatchingTest, PrefersExactThenScriptThenLanguageThenFallback) {
  // The list holds both pt and pt-BR, and both zh and zh-Hant, so a matcher that dropped to the
  // bare language too early would give a wrong row.
  const std::vector<Locale> supported = {Locale("en"), Locale("pt"), Locale("pt", "", "BR"), Locale("zh"),
                                         Locale("zh", "Hant"), Locale("ar")};
  struct Case {
    const char* wanted;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"pt_BR", "pt-BR"},      // exact
      {"pt_PT", "pt"},         // language alone
      {"zh_Hant_HK", "zh-Hant"},  // same script, other country
      {"zh_Hans_CN", "zh"},    // unsupported script: the plain language
      {"ar_EG", "ar"},
      {"iw", "en"},            // unsupported: the fallback
      {"ko_KR", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(resolveSupportedLocale(*Locale::parse(c.wanted), supported, Locale("en")).toLanguageTag(), c.expected);
  }
  // With only a country variant on offer, the language still finds it.
  EXPECT_EQ(matchSupportedLocale(Locale("fr"), {Locale("fr", "", "CA")}), Locale("fr", "", "CA"));
  // No match is reported as nullopt here; putting a fallback in its place is what
  // resolveSupportedLocale adds.
  EXPECT_EQ(matchSupportedLocale(Locale("fr"), {Locale("de")}), std::nullopt);
}

TEST(LocaleDirectionTest, RightToLeftForArabicAndHebrewScripts) {
  struct Case {
    const char* locale;
    TextDirection direction;
  };
  // az and az_Arab share a language but run in opposite directions, so the script has to be looked
  // at before the language.
  const std::vector<Case> cases = {
      {"ar", TextDirection::rtl},    {"ar_SA", TextDirection::rtl}, {"he", TextDirection::rtl},
      {"iw", TextDirection::rtl},    {"fa", TextDirection::rtl},    {"ur", TextDirection::rtl},
      {"ps", TextDirection::rtl},    {"az_Arab", TextDirection::rtl}, {"en", TextDirection::ltr},
      {"ru", TextDirection::ltr},    {"zh_Hant", TextDirection::ltr}, {"tr", TextDirection::ltr},
      {"az", TextDirection::ltr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(textDirectionOf(*Locale::parse(c.locale)), c.direction);
  }
  EXPECT_EQ(textDirectionOf(Locale("")), TextDirection::ltr);
}

}  // namespace
}  // namespace korvel::toolkit::l10n
