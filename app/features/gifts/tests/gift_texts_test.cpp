// What the gift screens say: the text of a failure, money, a status, and the term line of a
// card in the card's own language (read from the shipped translation files).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/card/gift_card_strings.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/features/gifts/ui/gift_money.h"
#include "app/features/gifts/ui/gift_status_look.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {
namespace {

// Every key answers itself.
const toolkit::l10n::Localizations& keys() {
  // Both translation tables are empty, so a lookup falls back to the key, and the tests can
  // compare keys without depending on any wording. The static object is built on first use and
  // outlives every returned reference.
  static const toolkit::l10n::Localizations kKeys(toolkit::l10n::Locale("en"), toolkit::l10n::Translations(),
                                                  toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
  return kKeys;
}

TEST(GiftTextsTest, AFailureShowsItsGiftOrPromoTextElseTheServersMessage) {
  struct Case {
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::string shown;
  };
  // The code decides before the message. A known gift code gives "gift_err_" plus the code, and a
  // promo code is its own key. gift_bad_response shows the generic text even though a message came
  // with it. Any other code, or none, shows the server's message, and the generic text if there is
  // none.
  const std::vector<Case> cases = {
      {"gift_expired", "Gone", "gift_err_gift_expired"},
      {"gift_not_found", std::nullopt, "gift_err_gift_not_found"},
      {"promo_expired", "Too late", "promo_expired"},
      {"gift_bad_response", "cannot read", "gift_err_generic"},
      {std::nullopt, std::nullopt, "gift_err_generic"},
      {std::nullopt, "Try later", "Try later"},
      {"maintenance", "Back soon", "Back soon"},
      {"maintenance", std::nullopt, "gift_err_generic"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(giftErrorText(keys(), c.code, c.message), c.shown) << c.code.value_or("(none)");
  }
}

TEST(GiftTextsTest, MoneyIsRoundedToTheCentBeforeWholeAmountsLoseTheirDecimals) {
  EXPECT_EQ(giftMoney("USD", 12.0), "12 USD");
  EXPECT_EQ(giftMoney("USD", 12.5), "12.50 USD");
  EXPECT_EQ(giftMoney("EUR", 2.346), "2.35 EUR");
  // 2.999 rounds to 3.00 first and is then whole, so it prints as "3". Testing for a whole amount
  // before rounding would print "3.00".
  EXPECT_EQ(giftMoney("EUR", 2.999), "3 EUR");
  EXPECT_EQ(giftMoney("EUR", 19.99), "19.99 EUR");
}

TEST(GiftTextsTest, EveryStatusHasItsLookAndAnyOtherIsUnknown) {
  EXPECT_EQ(giftStatusLook("pending_payment").key, "gift_status_pending");
  EXPECT_EQ(giftStatusLook("pending_payment").color, gift_colors::amber);
  EXPECT_EQ(giftStatusLook("paid").color, gift_colors::green);
  EXPECT_EQ(giftStatusLook("activated").color, gift_colors::violet);
  EXPECT_EQ(giftStatusLook("refund_requested").color, gift_colors::amber);
  EXPECT_EQ(giftStatusLook("canceled").key, "gift_status_canceled");
  // A status the app does not know still gets a key and a colour, so a new backend status can be
  // shown without an error.
  EXPECT_EQ(giftStatusLook("lost_in_post").key, "gift_status_unknown");
  EXPECT_EQ(giftStatusLook("lost_in_post").color, gift_colors::muted);
}

TEST(GiftCardStringsTest, TheTermLineTakesThePluralFormOfTheCardsLanguage) {
  struct Case {
    const char* lang;
    std::int64_t months;
    const char* form;
  };
  // The forms follow each language's own rules: Russian separates 3 (few) from 5 (many), and
  // Arabic has forms of its own for 0 and 2.
  const std::vector<Case> cases = {
      {"en", 1, "one"}, {"en", 3, "other"}, {"ru", 1, "one"}, {"ru", 3, "few"}, {"ru", 5, "many"},
      {"ar", 2, "two"}, {"ar", 0, "zero"}, {"ar", 1, "one"}, {"ar", 12, "many"}, {"zh", 1, "one"},
      {"zh", 12, "other"}, {"de", 0, "other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GiftCardStrings::termForm(c.lang, c.months), c.form) << c.lang << " " << c.months;
  }
}

TEST(GiftCardStringsTest, TextsComeFromTheCardsFileWithFallsBackWhenAFormOrTheFileIsMissing) {
  // The "few" form is left out and gift_card_for is a number, so that both fallbacks below are
  // reached.
  const json::Json ru{{"zel_duration.month.many", "{count} месяцев"}, {"zel_duration.month.other", "{count} мес."},
                      {"gift_card_badge", "Подарок"}, {"gift_card_for", 7}};
  // 5 takes the "many" form in Russian, and the count replaces the placeholder.
  EXPECT_EQ(GiftCardStrings::term(&ru, "ru", 5), "5 месяцев");
  EXPECT_EQ(GiftCardStrings::term(&ru, "ru", 3), "3 мес.") << "no few form: the other one";
  EXPECT_EQ(GiftCardStrings::term(nullptr, "ru", 12), "12") << "no texts: the bare number";
  EXPECT_EQ(GiftCardStrings::lookup(&ru, "gift_card_badge"), "Подарок");
  EXPECT_EQ(GiftCardStrings::lookup(&ru, "gift_card_for"), std::nullopt) << "not a text";
  EXPECT_EQ(GiftCardStrings::lookup(&ru, "gift_card_from"), std::nullopt);
  EXPECT_EQ(GiftCardStrings::lookup(nullptr, "gift_card_badge"), std::nullopt);
}

#ifdef KORVEL_PROGRAM_ASSETS_DIR
TEST(GiftCardStringsTest, AShippedLanguageIsReadOnceAndAMissingOneTriedAgain) {
  // Loaded texts are kept for the whole process, so they are dropped before and after this test;
  // otherwise the outcome would depend on which tests ran earlier.
  GiftCardStrings::forgetForTesting();
  auto bundle = std::make_shared<const toolkit::ui::AssetBundle>(KORVEL_PROGRAM_ASSETS_DIR);
  std::shared_ptr<const json::Json> ar = GiftCardStrings::load(bundle, "ar");
  ASSERT_NE(ar, nullptr) << "the program's asset folder holds the shipped translation files";
  // The term equals the raw text, which can hold only if the Arabic form for two has no count
  // placeholder: the word alone says "two months".
  EXPECT_EQ(GiftCardStrings::term(ar.get(), "ar", 2), *GiftCardStrings::lookup(ar.get(), "zel_duration.month.two"));
  // Compares the pointers, so an equal but newly read copy would fail.
  EXPECT_EQ(GiftCardStrings::load(bundle, "ar"), ar) << "kept for the process";
  EXPECT_EQ(GiftCardStrings::load(bundle, "xx"), nullptr);
  EXPECT_EQ(GiftCardStrings::load(bundle, "../ar"), nullptr) << "a name that leaves the folder";
  // "de" has not been loaded since the reset, so no kept copy can answer in place of the missing
  // bundle.
  EXPECT_EQ(GiftCardStrings::load(nullptr, "de"), nullptr);
  GiftCardStrings::forgetForTesting();
}
#endif

}  // namespace
}  // namespace korvel::app
