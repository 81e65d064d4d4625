// The last-minute sheet's words: the built-in bonus words by time left and language, and the
// translated words everywhere else.

#include "app/features/nopay/screens/last_minute/nopay_last_minute_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

// Written out again here instead of shared with the code, so a change to a built-in title has to
// be made in both places.
const std::string kFreshEn = "Bonus +1 hour active — keep this VPN";
const std::string kFreshRu = "Бонус +1 час подключён — сохраните этот VPN";
const std::string kEndingEn = "Less than 10 minutes of bonus time left";
const std::string kEndingRu = "До конца бонусного часа меньше 10 минут";

// Tests the choice of built-in words on its own, without translations or a sheet.
TEST(NopayLastMinuteWordsTest, BuiltInWordsByTimeLeftAndLanguage) {
  struct Case {
    bool early;
    std::int64_t left;
    std::string language;
    std::optional<std::string> title;
  };
  // The values sit on both sides of the limits: 601 and 600, then 61 and 60. German and an empty
  // language code take the English words, and a sheet that is not early has none in either
  // language.
  const std::vector<Case> cases = {
      {true, 3600, "en", kFreshEn}, {true, 601, "en", kFreshEn}, {true, 600, "en", kEndingEn},
      {true, 61, "en", kEndingEn},  {true, 60, "en", std::nullopt}, {true, 0, "en", std::nullopt},
      {true, 601, "ru", kFreshRu},  {true, 600, "ru", kEndingRu},  {true, 601, "de", kFreshEn},
      {true, 601, "", kFreshEn},    {false, 900, "en", std::nullopt}, {false, 900, "ru", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + c.language + (c.early ? " early" : ""));
    const std::optional<NopayLastMinuteWords> words = nopayLastMinuteBuiltIn(c.early, c.left, c.language);
    // Stops the test on a mismatch, so the expected title read below is there whenever the words
    // are.
    ASSERT_EQ(words.has_value(), c.title.has_value());
    if (words) {
      EXPECT_EQ(words->title, *c.title);
      EXPECT_FALSE(words->text.empty());
    }
  }
  // The table compares titles and just requires some text; these two lines check a full text in
  // each language.
  EXPECT_EQ(nopayLastMinuteBuiltIn(true, 601, "en")->text,
            "Your tested route is ready. Keep this VPN for yourself now or continue testing.");
  EXPECT_EQ(nopayLastMinuteBuiltIn(true, 600, "ru")->text,
            "Сохраните протестированный VPN за собой в 1 шаг, чтобы маршрут продолжал работать без обрыва.");
}

TEST(NopayLastMinuteWordsTest, ARegionalRussianTakesTheRussianWordsAndOtherwiseTheTranslations) {
  // Made without translations, so the Russian titles below can come just from the built-in words.
  // The region is set to show that it does not get in the way of the match.
  const l10n::Localizations ruRu = l10n::Localizations::empty(l10n::Locale("ru", "", "RU"));
  // 700 seconds is above the 600 limit and 300 below it, so the two lines cover both Russian
  // titles.
  EXPECT_EQ(nopayLastMinuteWords(ruRu, true, 700).title, kFreshRu);
  EXPECT_EQ(nopayLastMinuteWords(ruRu, true, 300).title, kEndingRu);

  const auto en = screen_testing::shippedTexts("en");
  const NopayLastMinuteWords last{npTr(*en, "last_title"), npTr(*en, "last_text")};
  // The two ways to the translations: 60 seconds is no longer enough for the bonus words, and
  // without the early flag even 3000 seconds does not bring them.
  EXPECT_EQ(nopayLastMinuteWords(*en, true, 60), last);
  EXPECT_EQ(nopayLastMinuteWords(*en, false, 3000), last);
  // An unknown time left counts as none left.
  EXPECT_EQ(nopayLastMinuteWords(*en, true, std::nullopt), last);
  // Guards the comparisons above, which would also hold if both sides were just the same
  // untranslated key.
  EXPECT_NE(last.title, "nopay.a.last_title") << "the key has a translation";
}

}  // namespace
}  // namespace korvel::app
