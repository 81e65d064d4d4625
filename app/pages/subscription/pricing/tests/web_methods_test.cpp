// The page's own method list and mode rules: the effective checkout country, degraded methods
// moved behind the others per mode, and the RU fast-payment default that turns an SBP or
// Russian bank-card subscription into a one-time payment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "app/pages/subscription/pricing/web_methods.h"

namespace korvel::app {
namespace {

using namespace pricing_testing;

// Parses the JSON into a successful reply, so each test writes only the keys its rule reads.
DataOrFailure<AccountInfo> reply(json::Json data) {
  return DataOrFailure<AccountInfo>::data(AccountInfo::fromJson(data));
}

// Keeps the order of the methods, so comparing the result checks their positions as well as which
// ones are present.
std::vector<std::string> ids(const std::vector<CheckoutMethod>& methods) {
  std::vector<std::string> out;
  for (const CheckoutMethod& m : methods) out.push_back(m.id);
  return out;
}

TEST(CheckoutCountryRulesTest, TheEffectiveCountryFallsBackToAKnownHomeCountry) {
  // A known checkout country wins over the home country: " ir " is trimmed and upper-cased to "IR"
  // although home is "DE". "XX" and "" give way to a known home country, while "XX" with "ZZ"
  // stays "XX" because the home code is no better.
  struct Case {
    const char* checkout;
    const char* home;
    const char* effective;
  } cases[] = {{"de", "RU", "DE"}, {"XX", "DE", "DE"}, {"XX", "ru", "RU"}, {"", "FR", "FR"},
               {"XX", "ZZ", "XX"}, {" ir ", "DE", "IR"}, {"", "", ""}};
  for (const Case& c : cases) {
    DetachedPage page;
    page->_checkoutCountry = c.checkout;
    page->_checkoutAccountInfo = reply({{"home_country", c.home}});
    EXPECT_EQ(effectiveCheckoutCountry(*page), c.effective) << c.checkout << " / " << c.home;
  }
  // A failed reply carries no home country to fall back to, so the unknown checkout code comes
  // back as it is.
  DetachedPage failed;
  failed->_checkoutCountry = "XX";
  failed->_checkoutAccountInfo = DataOrFailure<AccountInfo>::expected("offline");
  EXPECT_EQ(effectiveCheckoutCountry(*failed), "XX");
}

TEST(CheckoutCountryRulesTest, DegradedMethodsMoveToTheEndOfTheirModesListOnly) {
  DetachedPage page;
  page->_checkoutCountry = "DE";
  // The two lists name different methods, so reading the wrong list for a mode would move the
  // wrong one: "stripe_card" is degraded for one-time payments only, "paypal" for subscriptions
  // only.
  page->_checkoutAccountInfo = reply({{"unavailable_methods", {"stripe_card"}},
                                      {"unavailable_subscription_methods", {"paypal"}}});
  page->_webRecurring = false;
  // Germany puts the international methods before the Russian ones. The degraded "stripe_card"
  // leaves that leading group and lands behind the last Russian method, not just at the end of its
  // own group.
  EXPECT_EQ(ids(webMethods(*page)),
            (std::vector<std::string>{"paypal", "cryptomus", "payssion_sbp_ru", "payssion_sberpay_ru",
                                      "payssion_tbank_ru", "payssion_bankcard_ru", "payssion_mirpay_ru",
                                      "payssion_yoomoney_ru", "stripe_card"}));
  EXPECT_EQ(degradedWebMethods(*page), (std::set<std::string>{"stripe_card"}));
  // Only the mode changes; the reply stays. "stripe_card" returns to the front, "paypal" goes
  // last, and the crypto gateway, T-Bank and Mir Pay disappear because the auto-renewal table
  // lacks them.
  page->_webRecurring = true;
  EXPECT_EQ(ids(webMethods(*page)),
            (std::vector<std::string>{"stripe_card", "payssion_sbp_ru", "payssion_sberpay_ru", "payssion_bankcard_ru",
                                      "payssion_yoomoney_ru", "paypal"}));
  page->_checkoutAccountInfo.reset();
  EXPECT_TRUE(degradedWebMethods(*page).empty());
}

class RuDefaultModeTest : public ::testing::Test {
 protected:
  // A personal page in Russia on auto-renewal with `method`, the default as the reply gives it.
  static void prepare(SubscriptionPageState& page, const std::string& method, bool defaultOn) {
    // Overwrites route, country, method, mode and reply, so a test that wants one of these
    // different has to change it after this call. Auto-renewal is on because the switch under test
    // starts from it.
    page._webRoute = true;
    page._checkoutCountry = "RU";
    page._webMethod = method;
    page._webRecurring = true;
    page._checkoutAccountInfo = reply({{"checkout_country", "RU"}, {"ru_sbp_v1_default", defaultOn}});
  }
};

TEST_F(RuDefaultModeTest, SbpAndTheRussianCardTurnASubscriptionIntoAOneTimePayment) {
  // SberPay is a Russian method too, yet it stays on auto-renewal: the rule names two ids, not the
  // whole "payssion_..._ru" group. The last row shows that SBP alone is not enough while the
  // reply's default is off.
  struct Case {
    const char* method;
    bool defaultOn;
    bool oneTime;
  } cases[] = {{"payssion_sbp_ru", true, true},      {"payssion_bankcard_ru", true, true},
               {"payssion_sberpay_ru", true, false}, {"stripe_card", true, false},
               {"payssion_sbp_ru", false, false}};
  for (const Case& c : cases) {
    DetachedPage page;
    prepare(*page, c.method, c.defaultOn);
    // Set before the sync, so the check below proves that the switch clears the trial rather than
    // finding it already off.
    page->_trialSelected = true;
    syncRuSbpV1DefaultMode(*page);
    EXPECT_EQ(!page->_webRecurring, c.oneTime) << c.method << (c.defaultOn ? " default on" : " default off");
    // The flag rises together with the switch, which marks the one-time mode as the default's
    // doing; a row that keeps auto-renewal must leave it down.
    EXPECT_EQ(page->_ruSbpDefaultApplied, c.oneTime) << c.method;
    if (c.oneTime) {
      EXPECT_FALSE(page->_trialSelected) << "a one-time payment carries no trial";
    }
  }
}

TEST_F(RuDefaultModeTest, TheDefaultLeavesFixedCartsAlone) {
  struct Case {
    const char* name;
    // Props are fixed when the page is built, while state is changed afterwards, so a row uses one
    // or the other and leaves the unused part empty.
    void (*change)(SubscriptionPageState&);
    SubscriptionPageProps props;
  } cases[] = {
      {"mode fixed", [](SubscriptionPageState& p) { p._webModeTouched = true; }, {}},
      {"shared tariff", [](SubscriptionPageState& p) { p._sharedTier = true; }, {}},
      {"an upgrade", [](SubscriptionPageState& p) { p._upgradeFromQuantity = 2; }, {}},
      {"two seats for one location", [](SubscriptionPageState& p) { p._webQuantity = 2; }, {}},
      {"a pending order", [](SubscriptionPageState&) {}, {.pendingPayment = PendingPayment{.invoiceId = "inv"}}},
      {"the opener's trial", [](SubscriptionPageState&) {}, {.trialOffer = TrialOffer{}}},
      {"prefer trial", [](SubscriptionPageState&) {}, {.preferTrial = true}},
  };
  for (const Case& c : cases) {
    DetachedPage page(c.props);
    // This cart would be switched to one-time if left as it is, so the single change of each row
    // is the only reason the subscription survives.
    prepare(*page, "payssion_sbp_ru", true);
    c.change(*page);
    syncRuSbpV1DefaultMode(*page);
    EXPECT_TRUE(page->_webRecurring) << c.name;
    EXPECT_FALSE(page->_ruSbpDefaultApplied) << c.name;
  }
  // Two seats for two locations are two one-time places: the default applies.
  DetachedPage twoPlaces({.locations = {{.cityId = "ams", .groupId = "nl"}, {.cityId = "fra", .groupId = "de"}}});
  prepare(*twoPlaces, "payssion_sbp_ru", true);
  // A quantity above 1 blocks the one-time payment only when it differs from the number of
  // locations; here 2 equals 2.
  twoPlaces->_webQuantity = 2;
  syncRuSbpV1DefaultMode(*twoPlaces);
  EXPECT_FALSE(twoPlaces->_webRecurring);
}

TEST_F(RuDefaultModeTest, TurningTheDefaultOffRestoresTheSubscriptionUnlessTheUserPickedAOneTimeMethod) {
  DetachedPage page;
  prepare(*page, "payssion_sbp_ru", true);
  syncRuSbpV1DefaultMode(*page);
  // ASSERT, because the restore below would prove nothing if the first sync had not switched the
  // page.
  ASSERT_FALSE(page->_webRecurring);

  page->_checkoutAccountInfo = reply({{"checkout_country", "RU"}, {"ru_sbp_v1_default", false}});
  syncRuSbpV1DefaultMode(*page);
  EXPECT_TRUE(page->_webRecurring);
  EXPECT_FALSE(page->_ruSbpDefaultApplied);
  EXPECT_EQ(page->_webMethod, "payssion_sbp_ru") << "SBP also takes subscriptions";

  // A one-time-only method the user picked keeps the one-time payment ...
  DetachedPage picked;
  prepare(*picked, "payssion_sbp_ru", true);
  syncRuSbpV1DefaultMode(*picked);
  // T-Bank exists in the one-time table only, so going back to auto-renewal would have to replace
  // the user's own pick. The sync leaves mode and method alone and keeps `_ruSbpDefaultApplied`
  // set, which the last step of this test starts from.
  picked->_webMethod = "payssion_tbank_ru";
  picked->_webMethodTouched = true;
  picked->_checkoutAccountInfo = reply({{"checkout_country", "RU"}, {"ru_sbp_v1_default", false}});
  syncRuSbpV1DefaultMode(*picked);
  EXPECT_FALSE(picked->_webRecurring);
  EXPECT_TRUE(picked->_ruSbpDefaultApplied);
  // ... one the page chose goes back to the first method of the subscription list.
  picked->_webMethodTouched = false;
  picked->_gatewayMethodInitialized = true;
  // Mode, method and reply are those of the previous call; what differs is that the pick no longer
  // counts as the user's. The method has to change along with the mode, since the subscription
  // list has no T-Bank.
  syncRuSbpV1DefaultMode(*picked);
  EXPECT_TRUE(picked->_webRecurring);
  EXPECT_EQ(picked->_webMethod, "payssion_sbp_ru") << "the first of the Russian subscription order";
}

}  // namespace
}  // namespace korvel::app
