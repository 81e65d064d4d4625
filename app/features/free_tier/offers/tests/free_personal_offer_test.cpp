// The personal call to action beside the free tier: trial or price label by the upsell and
// the link's alternative, the price sums a ruble account may be shown, and the purchase
// entry the offer opens.

#include "app/features/free_tier/offers/free_personal_offer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/json/reader.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

// The first table is left empty, so the labels are found in the second, the English fallback.
l10n::Localizations texts() {
  return l10n::Localizations(l10n::Locale("en"), l10n::Translations(), l10n::Locale("en"),
                             l10n::Translations::parse(R"({"free_period_cta_personal_trial": "Try personal",
                                                          "free_period_cta_personal_price": "Personal from {price}",
                                                          "free_period_cta_personal": "Personal"})"));
}

// The parse result is unwrapped at once, so each literal must be valid JSON; whether it makes an
// upsell is left to FreeUpsell::fromJson.
std::optional<FreeUpsell> upsellOf(const std::string& text) { return FreeUpsell::fromJson(json::parse(text).value()); }

// With trial_available true and "$4.99", no alternative gives "Try personal", while
// UpsellAlt::personal skips the trial and gives "Personal from $4.99".
TEST(FreePersonalOfferTest, TrialOrPriceByTheUpsellAndTheAlternative) {
  struct Case {
    const char* name;
    std::optional<FreeUpsell> upsell;
    std::optional<UpsellAlt> alt;
    PersonalOffer offer;
  };
  // In the row with " rub " the currency is recognised despite its spaces and lower case, "$4.99"
  // is then withheld, and the label drops to the plain "Personal".
  const std::vector<Case> cases = {
      {"no upsell yet", std::nullopt, UpsellAlt::trial, {"Personal", false}},
      {"a trial, no alternative asked", upsellOf(R"({"trial_available": true, "personal_month": "$4.99"})"),
       std::nullopt, {"Try personal", true}},
      {"a trial asked for", upsellOf(R"({"trial_available": true})"), UpsellAlt::trial, {"Try personal", true}},
      {"the personal plan asked for despite a trial",
       upsellOf(R"({"trial_available": true, "personal_month": "$4.99"})"), UpsellAlt::personal,
       {"Personal from $4.99", false}},
      {"a trial only for the literal true", upsellOf(R"({"trial_available": "true", "personal_month": "$4.99"})"),
       std::nullopt, {"Personal from $4.99", false}},
      {"a dollar price for a ruble account falls back",
       upsellOf(R"({"currency": " rub ", "personal_month": "$4.99"})"), UpsellAlt::personal, {"Personal", false}},
      {"a ruble price for a ruble account", upsellOf(R"({"currency": "RUB", "personal_month": "399 ₽"})"),
       UpsellAlt::personal, {"Personal from 399 ₽", false}},
      {"a dollar price in dollars", upsellOf(R"({"currency": "USD", "personal_month": "$4.99"})"),
       UpsellAlt::personal, {"Personal from $4.99", false}},
      {"no personal price", upsellOf(R"({"shared_month": "$2.99"})"), std::nullopt, {"Personal", false}},
  };
  const l10n::Localizations en = texts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PersonalOffer's defaulted equality compares the label and the trial flag, so a right text
    // with a wrong flag fails too.
    EXPECT_EQ(personalOfferFor(en, c.upsell, c.alt), c.offer);
  }
}

TEST(FreePersonalOfferTest, SumsHideADollarPriceFromARubleAccountOnly) {
  const std::optional<FreeUpsell> rub =
      upsellOf(R"({"currency": "rub", "shared_month": "$2.99", "shared_year": "2 990 ₽", "personal_month": ""})");
  // Stops the test here if nothing was read, as the lines below dereference the optional.
  ASSERT_TRUE(rub);
  EXPECT_EQ(rub->currency, "RUB");
  // The filter works on each text by itself: in the same ruble upsell "$2.99" is hidden and "2 990
  // ₽" is shown.
  EXPECT_EQ(rub->sharedMonthSum(), std::nullopt);
  EXPECT_EQ(rub->sharedYearSum(), std::optional<std::string>("2 990 ₽"));
  EXPECT_EQ(rub->personalMonthSum(), std::nullopt) << "empty";
  EXPECT_TRUE(rub->hasSums()) << "the texts are there, whether shown or not";

  const std::optional<FreeUpsell> eur = upsellOf(R"({"currency": "EUR", "shared_month": "$2.99"})");
  // A euro account still gets "$2.99" as sent, though the text is not in its own currency.
  EXPECT_EQ(eur->sharedMonthSum(), std::optional<std::string>("$2.99"));
}

TEST(FreeSharedOfferTest, TheYearlyPriceWhenItMayBeShown) {
  const l10n::Localizations en(l10n::Locale("en"), l10n::Translations(), l10n::Locale("en"),
                               l10n::Translations::parse(R"({"free_period_cta_shared_year": "Shared {price} a year",
                                                            "free_period_cta_shared": "Shared"})"));
  EXPECT_EQ(sharedOfferLabel(en, std::nullopt), "Shared");
  EXPECT_EQ(sharedOfferLabel(en, upsellOf(R"({"shared_year": "$29"})")), "Shared $29 a year");
  EXPECT_EQ(sharedOfferLabel(en, upsellOf(R"({"shared_month": "$3"})")), "Shared") << "only the yearly price";
  // The withheld "$29" counts as no price, so the label without a {price} slot is used.
  EXPECT_EQ(sharedOfferLabel(en, upsellOf(R"({"currency": "RUB", "shared_year": "$29"})")), "Shared");
}

TEST(FreePersonalOfferTest, TheEntryIsThePersonalTabOnTheFreeRoute) {
  // The expected entry starts from the defaults and sets three members, so what entry() writes to
  // renew has to agree with the default.
  PurchaseEntry trial;
  trial.tab = PurchaseTab::personal;
  trial.trial = true;
  trial.freeRoute = true;
  EXPECT_EQ(PersonalOffer({.label = "x", .trial = true}).entry(), trial);
  PurchaseEntry plain = trial;
  plain.trial = false;
  EXPECT_EQ(PersonalOffer({.label = "x", .trial = false}).entry(), plain);
  // Checked on the expected value: having just equalled entry(), it stands for the offer's entry
  // as well.
  EXPECT_FALSE(plain.renew);
  EXPECT_FALSE(plain.checkUnpaid);
}

}  // namespace
}  // namespace korvel::app
