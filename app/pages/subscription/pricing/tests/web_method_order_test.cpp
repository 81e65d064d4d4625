// The order of the web payment methods for a checkout country and language, as every purchase
// screen shows them, and the country-code test behind it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/pricing/web_method_order.h"

namespace korvel::app {
namespace {

// Reduces methods to their ids, so that a comparison checks membership and order but not labels.
std::vector<std::string> ids(const std::vector<CheckoutMethod>& methods) {
  std::vector<std::string> out;
  for (const CheckoutMethod& m : methods) out.push_back(m.id);
  return out;
}

const std::vector<std::string> kRussianOneTime{"payssion_sbp_ru",      "payssion_sberpay_ru", "payssion_tbank_ru",
                                               "payssion_bankcard_ru", "payssion_mirpay_ru",  "payssion_yoomoney_ru"};
// The one-time list without payssion_tbank_ru and payssion_mirpay_ru, in the same relative order;
// a change to one list usually has to be weighed against the other.
const std::vector<std::string> kRussianSubscription{"payssion_sbp_ru", "payssion_sberpay_ru", "payssion_bankcard_ru",
                                                    "payssion_yoomoney_ru"};

// `a` is taken by value, so the shared constants can be passed and stay unchanged.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WebMethodOrderTest, EachCountryAndLanguageGetsItsOrderInBothModes) {
  // The first two cases lead with the Russian methods by country, also when the code is padded or
  // in lower case. With an empty or "XX" country the language decides, so "ru" gives the same
  // order. A known foreign country outranks the language: "DE" with "ru" puts the international
  // methods first. For "IR" cryptomus moves to the front, which shows only in the one-time list
  // because subscriptions do not have it.
  struct Case {
    std::string country;
    std::string language;
    std::vector<std::string> oneTime;
    std::vector<std::string> subscription;
  } cases[] = {
      {"RU", "en", join(kRussianOneTime, {"stripe_card", "paypal", "cryptomus"}),
       join(kRussianSubscription, {"stripe_card", "paypal"})},
      {" ru ", "de", join(kRussianOneTime, {"stripe_card", "paypal", "cryptomus"}),
       join(kRussianSubscription, {"stripe_card", "paypal"})},
      {"", "ru", join(kRussianOneTime, {"stripe_card", "paypal", "cryptomus"}),
       join(kRussianSubscription, {"stripe_card", "paypal"})},
      {"XX", "ru", join(kRussianOneTime, {"stripe_card", "paypal", "cryptomus"}),
       join(kRussianSubscription, {"stripe_card", "paypal"})},
      {"DE", "ru", join({"stripe_card", "paypal", "cryptomus"}, kRussianOneTime),
       join({"stripe_card", "paypal"}, kRussianSubscription)},
      {"", "en", join({"stripe_card", "paypal", "cryptomus"}, kRussianOneTime),
       join({"stripe_card", "paypal"}, kRussianSubscription)},
      {"IR", "en", join({"cryptomus", "stripe_card", "paypal"}, kRussianOneTime),
       join({"stripe_card", "paypal"}, kRussianSubscription)},
      {"ir", "ru", join({"cryptomus", "stripe_card", "paypal"}, kRussianOneTime),
       join({"stripe_card", "paypal"}, kRussianSubscription)},
  };
  for (const Case& c : cases) {
    // Names the country and language in a failure, since all cases run through the same two
    // checks.
    SCOPED_TRACE("country '" + c.country + "', language " + c.language);
    EXPECT_EQ(ids(orderCheckoutWebMethods(availableWebMethods(oneTimeWebMethodTable()), c.country, false, c.language)),
              c.oneTime);
    EXPECT_EQ(ids(orderCheckoutWebMethods(availableWebMethods(subscriptionWebMethodTable()), c.country, false,
                                          c.language)),
              c.subscription);
  }
}

// The flags after the list ask for Google Pay, for the Russian group first, and for SBP ahead of
// SberPay; the optional last one is for Iran. The input table holds no Google Pay here, so its
// place shows where the ordering puts it.
TEST(WebMethodOrderTest, ApplePayIsNeverOfferedAndGooglePayOnlyOnRequestInItsPlace) {
  const std::vector<CheckoutMethod> table = availableWebMethods(oneTimeWebMethodTable());
  EXPECT_EQ(table.front().id, "stripe_card");
  EXPECT_EQ(availableWebMethods(subscriptionWebMethodTable()).front().id, "stripe_card");

  const std::vector<CheckoutMethod> foreign = orderWebMethods(table, true, false, true);
  // Google Pay leads when the international methods come first, yet goes to the very end when the
  // Russian ones do.
  EXPECT_EQ(foreign.front().id, "googlepay");
  const std::vector<CheckoutMethod> russian = orderWebMethods(table, true, true, true);
  EXPECT_EQ(russian.back().id, "googlepay");
  const std::vector<std::string> iran = ids(orderWebMethods(table, true, false, true, /*iran=*/true));
  // Only the first four are compared, because the Russian methods that follow are not the point
  // here. Google Pay comes after paypal in this order, not first.
  EXPECT_EQ(std::vector<std::string>(iran.begin(), iran.begin() + 4),
            (std::vector<std::string>{"cryptomus", "stripe_card", "paypal", "googlepay"}));
  // The full table with Apple Pay ordered as given keeps it first among the international ones.
  EXPECT_EQ(orderWebMethods(oneTimeWebMethodTable(), false, false, true).front().id, "stripe_applepay");
}

TEST(WebMethodOrderTest, SberPayMayLeadAndUnknownMethodsFollowTheirGroup) {
  // Mixed on purpose: payssion_qiwi_ru and other_wallet have no fixed rank and stand ahead of
  // ranked methods, so a plain grouping that kept the input order would fail. Each must end up
  // last in its own group, whichever group leads.
  const std::vector<CheckoutMethod> list{{"payssion_qiwi_ru", "q"}, {"stripe_card", "c"}, {"payssion_sbp_ru", "s"},
                                         {"other_wallet", "o"},     {"payssion_sberpay_ru", "b"}};
  EXPECT_EQ(ids(orderWebMethods(list, false, true, /*sbpFirst=*/false)),
            (std::vector<std::string>{"payssion_sberpay_ru", "payssion_sbp_ru", "payssion_qiwi_ru", "stripe_card",
                                      "other_wallet"}));
  // With SBP first, payssion_sbp_ru and payssion_sberpay_ru change places, while payssion_qiwi_ru
  // still closes the Russian group.
  EXPECT_EQ(ids(orderWebMethods(list, false, false, true)),
            (std::vector<std::string>{"stripe_card", "other_wallet", "payssion_sbp_ru", "payssion_sberpay_ru",
                                      "payssion_qiwi_ru"}));
}

// Padding and case do not matter, but the length and the letters do. "É" is two bytes in UTF-8, so
// a test of the length alone would let it through. "XX" and "ZZ" have the right form and are still
// refused, which is what lets the language decide for them.
TEST(WebMethodOrderTest, KnownForeignCodesAreTwoLettersOtherThanRussiaAndThePlaceholders) {
  struct Case {
    const char* code;
    bool known;
  } cases[] = {{"DE", true}, {" de ", true}, {"us", true}, {"RU", false}, {"ru", false}, {"XX", false},
               {"ZZ", false}, {"", false},   {"D", false}, {"DEU", false}, {"D1", false}, {"É", false}};
  for (const Case& c : cases) EXPECT_EQ(isKnownForeignCountryCode(c.code), c.known) << "'" << c.code << "'";
}

TEST(WebMethodOrderTest, LabelsComeFromEitherTableOrAreTheIdItself) {
  EXPECT_EQ(webMethodLabelKey("payssion_tbank_ru"), "checkout_method_tbank");  // one-time table only
  EXPECT_EQ(webMethodLabelKey("stripe_card"), "checkout_method_card");
  EXPECT_EQ(webMethodLabelKey("googlepay"), "checkout_method_google_pay");
  // An unknown id must come back exactly as given: `webMethodLabel` compares the key with the id
  // to tell whether there is anything to translate.
  EXPECT_EQ(webMethodLabelKey("wallet_x"), "wallet_x");
  // These are the methods for which `syncRuSbpV1DefaultMode` may turn a subscription into a
  // one-time payment; SberPay is Russian too but is not among them.
  EXPECT_TRUE(isRuV1DefaultWebMethod("payssion_sbp_ru"));
  EXPECT_TRUE(isRuV1DefaultWebMethod("payssion_bankcard_ru"));
  EXPECT_FALSE(isRuV1DefaultWebMethod("payssion_sberpay_ru"));
}

}  // namespace
}  // namespace korvel::app
