// The rescue rules of the subscription page on a page opened against the local backend: which
// gateway alternatives and one-time offers the sheet gets, the pay-once price, when the binding
// rescue is offered and what it pays, the crypto prompt's choices, the crypto-only withdrawal,
// the guest account info and the checkout account's stamp.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/rescue/gateway_alternatives.h"
#include "app/pages/subscription/rescue/rescue_actions.h"
#include "app/pages/subscription/rescue/rescue_offers.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/rescue/tests/tls/rescue_world.h"

namespace korvel::app {
namespace {

using namespace rescue_testing;

// Checks the decision functions behind the rescue features by setting page fields and comparing
// the returned value or the changed state. Most tests walk through a table of cases on one page,
// so each pass must set again the fields its rule reads or changes. The account-source test
// depends on the order of its calls: it takes a snapshot of the stamp and the tracked request,
// then issues resumed requests, then a fresh one. The price and label tests feed account data in
// as JSON, so the rates are fixed and the expected texts can be worked out by hand.
std::vector<std::string> idsOf(const std::vector<PaymentMethodLabel>& pairs) {
  std::vector<std::string> ids;
  for (const PaymentMethodLabel& pair : pairs) ids.push_back(pair.first);
  return ids;
}

// One id serves as both id and pricingId, so selecting "p1" finds the plan either way. The price
// is text, which lets a test pass something that is not a number.
Pricing usdPlan(const std::string& id, const std::string& price) {
  return Pricing{.id = id, .price = price, .currency = "USD", .term = "1", .period = "month", .pricingId = id};
}

class RescueRulesTest : public RescueTlsTest {};

TEST_F(RescueRulesTest, TheSheetOffersTheBackendsSuggestionsInThePagesOrderElseTheOtherHealthyMethods) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._checkoutCountry = "DE";
  page._webRecurring = false;
  struct Case {
    const char* name;
    std::vector<GatewayAlternative> suggested;
    // Only the beginning of the expected list: the result may go on with further methods.
    std::vector<std::string> first;
  } cases[] = {
      {"two suggestions, in the page's order",
       {{.method = "cryptomus"}, {.method = "paypal"}},
       {"paypal", "cryptomus"}},
      {"a suggestion the page lacks: every other method",
       {{.method = "bitpay"}},
       {"paypal", "cryptomus", "payssion_sbp_ru"}},
      {"a one-time suggestion does not narrow", {{.method = "paypal", .mode = "one_time"}}, {"paypal", "cryptomus", "payssion_sbp_ru"}},
      {"one plain and one one-time", {{.method = "cryptomus"}, {.method = "paypal", .mode = "one_time"}}, {"cryptomus"}},
  };
  for (const Case& c : cases) {
    const GatewayUnavailable answer{.method = "stripe_card", .alternatives = c.suggested};
    // With plain cryptomus and one-time paypal suggested, the list must start with cryptomus,
    // although paypal comes first in the page's own order. So the plain suggestion narrowed the
    // list and the one-time one did not count.
    std::vector<std::string> ids = idsOf(gatewayAlternatives(page, answer));
    // Counted on the whole list, before it is cut, so the failed method cannot hide behind the
    // compared part.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "stripe_card"), 0) << c.name << ": the failed method is left out";
    // The minimum keeps resize from padding a short result with empty strings; a missing method
    // then shows as a shorter list.
    ids.resize(std::min(ids.size(), c.first.size()));
    EXPECT_EQ(ids, c.first) << c.name;
  }
}

TEST_F(RescueRulesTest, AFailedSubscriptionIsOfferedOnceWithTheSameMethodWhileTheBackendAllowsIt) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  struct Case {
    const char* name;
    bool recurring;
    bool subscribe;
    // Three states matter: true and not said both allow the offer, and only an explicit false
    // refuses it.
    std::optional<bool> oneTimeAvailable;
    // A method named by the backend takes precedence over the failed one: stripe_card fails,
    // cryptomus is named, and cryptomus is offered.
    std::optional<std::string> oneTimeMethod;
    std::string failed;
    std::optional<std::string> offered;
  } cases[] = {
      {"sbp subscription, allowed", true, true, true, std::nullopt, "payssion_sbp_ru", "payssion_sbp_ru"},
      {"sbp subscription, not said", true, true, std::nullopt, std::nullopt, "payssion_sbp_ru", "payssion_sbp_ru"},
      {"sbp subscription, refused", true, true, false, std::nullopt, "payssion_sbp_ru", std::nullopt},
      {"the backend names the one-time method", true, true, true, "cryptomus", "stripe_card", "cryptomus"},
      {"a one-time order", false, true, true, std::nullopt, "stripe_card", std::nullopt},
      {"the answer was no subscription", true, false, true, std::nullopt, "stripe_card", std::nullopt},
      {"a method the app does not offer", true, true, true, std::nullopt, "stripe_applepay", std::nullopt},
  };
  for (const Case& c : cases) {
    // The cart and the answer must both be a subscription; the table has one row where only the
    // cart is not and one where only the answer is not.
    page._webRecurring = c.recurring;
    const GatewayUnavailable answer{.method = c.failed,
                                    .subscribe = c.subscribe,
                                    .oneTimeAvailable = c.oneTimeAvailable,
                                    .oneTimeMethod = c.oneTimeMethod};
    const std::optional<PaymentMethodLabel> offer = gatewayOneTimeSameMethod(page, answer);
    // The label is reduced to its method id, so "no offer" and "the wrong method" are told apart
    // in a single comparison.
    EXPECT_EQ(offer ? std::optional<std::string>(offer->first) : std::nullopt, c.offered) << c.name;
  }
}

TEST_F(RescueRulesTest, TheOneTimePriceIsThePlanTimesThePlacesWithoutNeedlessDecimals) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._webRecurring = false;
  struct Case {
    std::string price;
    int places;
    // 4.99 for 3 places is 14.97 and keeps its decimals; 5.00 for 1 place is whole and becomes "5
    // USD". A price that cannot be read as a number gives no text at all.
    std::optional<std::string> text;
  } cases[] = {{"4.99", 3, "14.97 USD"}, {"5", 2, "10 USD"}, {"5.00", 1, "5 USD"}, {"n/a", 2, std::nullopt}};
  for (const Case& c : cases) {
    page._webPricing = std::vector<Pricing>{usdPlan("p1", c.price)};
    page._selectedPricingId = "p1";
    page._oneTimeCountChoice = c.places;
    EXPECT_EQ(oneTimePriceText(page), c.text) << c.price << " x " << c.places;
  }
}

TEST_F(RescueRulesTest, TheBindingRescueIsOfferedForRecurringCartsAndRussianSberPayButNeverInIran) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  struct Case {
    std::string country;
    bool recurring;
    bool lastRecurring;
    // The two answers differ on purpose. A one-time Russian cart is offered the rescue but no
    // pay-once button, as it is not recurring. A German cart gets both if either the cart or the
    // last order was recurring, and Iran gets neither even for a recurring cart.
    bool offered;
    bool payOnce;
  } cases[] = {
      {"DE", true, false, true, true},  {"DE", false, true, true, true},   {"DE", false, false, false, false},
      {"RU", false, false, true, false}, {"IR", true, false, false, false},
  };
  for (const Case& c : cases) {
    page._checkoutCountry = c.country;
    page._webRecurring = c.recurring;
    // The trial is switched off in each pass, so the recurring flags and the country alone decide
    // the result.
    page._trialSelected = false;
    page._lastOrderRecurring = c.lastRecurring;
    EXPECT_EQ(bindingRescueOffered(page), c.offered) << c.country << " recurring " << c.recurring;
    EXPECT_EQ(recurringRescueOffered(page), c.payOnce) << c.country << " recurring " << c.recurring
                                                       << ": no pay-once button in a crypto-only country";
  }
}

TEST_F(RescueRulesTest, PayOncePaysTheLastMethodWhenOfferedElseSbpElseTheFirstOffered) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._lastOrderMethod = "stripe_card";
  // Despite the function's name, SBP is only the second choice: a last method that is still
  // offered is used again.
  EXPECT_EQ(sbpOnceTargetMethod(page), "stripe_card");
  page._lastOrderMethod = "stripe_applepay";
  EXPECT_EQ(sbpOnceTargetMethod(page), "payssion_sbp_ru") << "Apple Pay is not among the methods the app offers";
  // With no last order there is nothing to repeat, so the choice falls to SBP.
  page._lastOrderMethod.reset();
  EXPECT_EQ(sbpOnceTargetMethod(page), "payssion_sbp_ru");
}

TEST_F(RescueRulesTest, TheCryptoPromptPrefersRussianMethodsForARussianCheckout) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._webRecurring = false;
  page._checkoutCountry = "RU";
  EXPECT_EQ(preferredCryptomusFallbackSbpMethod(page), "payssion_sbp_ru");
  EXPECT_EQ(preferredCryptomusFallbackCardMethod(page), "payssion_bankcard_ru");
  // Changing only the country moves the card choice from payssion_bankcard_ru to stripe_card.
  page._checkoutCountry = "DE";
  EXPECT_EQ(preferredCryptomusFallbackCardMethod(page), "stripe_card");
  EXPECT_EQ(preferredCryptomusFallbackSbpMethod(page), "payssion_sbp_ru") << "the page still lists it, last";
}

TEST_F(RescueRulesTest, ACryptoOnlyCountryWithdrawsTheTrialAndKeepsOnlyAPickStillOffered) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  struct Case {
    const char* name;
    bool touched;
    std::string method;
    // A chosen mode without a trial stops the withdrawal early, so both the card and the recurring
    // mode stay. The same chosen mode with a trial does not protect the cart: it ends one-time on
    // cryptomus.
    bool modeChosen;
    bool trial;
    // The method stays only if the buyer touched it and it is still offered. stripe_card meets
    // both conditions; payssion_tbank_ru_gone was touched but is not in the list, so it gives way
    // to cryptomus.
    std::string after;
    bool recurringAfter;
  } cases[] = {
      {"the user's card stays", true, "stripe_card", false, false, "stripe_card", false},
      {"no pick: the crypto gateway", false, "stripe_card", false, false, "cryptomus", false},
      {"a pick no longer offered", true, "payssion_tbank_ru_gone", false, false, "cryptomus", false},
      {"a fixed mode without trial is left alone", false, "stripe_card", true, false, "stripe_card", true},
      {"a trial in play is withdrawn", false, "stripe_card", true, true, "cryptomus", false},
  };
  for (const Case& c : cases) {
    page._checkoutCountry = "IR";
    // The call under test changes the mode, the method and the trial, so each pass writes all of
    // them again; otherwise a row would inherit the result of the one before.
    page._webRecurring = true;
    page._trialSelected = c.trial;
    page._webModeChosen = c.modeChosen;
    page._webMethodTouched = c.touched;
    page._webMethod = c.method;
    page._widgetTrialWithdrawn = false;
    page._cryptoTrialWithdrawn = false;
    // An accepted trial exists only in the trial row, where it must be gone afterwards.
    page._acceptedTrial = c.trial ? std::optional<TrialOffer>(TrialOffer{.price = "4.99"}) : std::nullopt;
    // Any text will do: the trial row checks that the withdrawal clears an earlier message.
    page._webMessage = "before";
    withdrawTrialForCrypto(page);
    EXPECT_EQ(page._webMethod, c.after) << c.name;
    EXPECT_EQ(page._webRecurring, c.recurringAfter) << c.name;
    if (c.trial) {
      EXPECT_FALSE(page._acceptedTrial) << c.name;
      EXPECT_TRUE(page._cryptoTrialWithdrawn) << c.name << ": the crypto-only note shows";
      EXPECT_FALSE(page._webMessage) << c.name;
      EXPECT_FALSE(page._trialSelected) << c.name;
    }
  }
  // Untouched stripe_card with no chosen mode is the combination that Iran turns into a one-time
  // crypto cart, so an unchanged recurring mode here is due to the country.
  page._checkoutCountry = "DE";
  page._webMethod = "stripe_card";
  page._webModeChosen = false;
  page._webRecurring = true;
  withdrawTrialForCrypto(page);
  EXPECT_TRUE(page._webRecurring) << "only a crypto-only country withdraws anything";
}

TEST_F(RescueRulesTest, TheGuestAccountInfoTakesARealCountryAndTheGatewayRouteOnlyForRussiaOrIran) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  EXPECT_FALSE(isGuestNopay(page)) << "a signed-in account's checkout";
  struct Case {
    std::string country;
    std::string checkoutCountry;
    // One expected value covers two getters: where the gateway route is on, store billing is
    // blocked as well. The country is trimmed and upper-cased, so " de " becomes "DE", while the
    // placeholder codes ZZ and XX become empty.
    bool gateway;
  } cases[] = {{" de ", "DE", false}, {"RU", "RU", true}, {"ir", "IR", true}, {"ZZ", "", false}, {"XX", "", false}};
  for (const Case& c : cases) {
    page._checkoutCountry = c.country;
    // The info is built from the page's country field alone in this loop, so it can be asked for
    // although this page is not a guest checkout.
    const AccountInfo info = guestNopayAccountInfo(page);
    EXPECT_EQ(info.checkoutCountry(), c.checkoutCountry) << c.country;
    EXPECT_EQ(info.homeCountry(), c.checkoutCountry) << c.country;
    EXPECT_EQ(info.inAppCheckout(), c.gateway) << c.country;
    EXPECT_EQ(info.storeBillingBlocked(), c.gateway) << c.country;
    EXPECT_EQ(info.checkoutReason(), "") << c.country;
    EXPECT_EQ(info.currency(), "USD");
    // Credits are text, so the guest's balance is the string "0" and not a number.
    EXPECT_EQ(info.totalCredits(), "0");
  }
}

TEST_F(RescueRulesTest, ReturningToTheAppAfterAGoodAnswerAsksAgainButKeepsTheCheckoutContext) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  ASSERT_TRUE(page._trialAccount->value().isSuccess());
  // A resumed request keeps the old stamp only after a good answer, so the test waits for one
  // before taking its snapshot.
  ASSERT_TRUE(world().settle([&] { return page._lastGoodAccountSource.has_value(); }));
  // The stamp, request and generation are copied, because the calls below change the page and the
  // comparisons need the earlier values.
  const std::pair<int, int> stamp = page._accountSourceStamp;
  const AccountInfoFuture tracked = *page._trackedAccountSource;
  const int generation = page._checkoutContextGeneration;
  EXPECT_TRUE(checkoutContextCurrent(page, tracked, generation));

  // A resumed request replaces the page's current source but leaves the stamp and the tracked
  // request alone, which is why the tracked one can be unchanged and still no longer current.
  const AccountInfoFuture first = newCheckoutAccountSource(page, /*resume=*/true);
  const AccountInfoFuture second = newCheckoutAccountSource(page, /*resume=*/true);
  EXPECT_FALSE(first == second) << "each return asks the backend again";
  EXPECT_EQ(page._accountSourceStamp, stamp);
  EXPECT_TRUE(*page._trackedAccountSource == tracked);
  EXPECT_FALSE(checkoutContextCurrent(page, tracked, generation)) << "the newest request is the page's now";
  EXPECT_TRUE(checkoutContextCurrent(page, second, generation));
  // Both parts must match: the newest request with a generation one too high is refused.
  EXPECT_FALSE(checkoutContextCurrent(page, second, generation + 1));

  const AccountInfoFuture fresh = newCheckoutAccountSource(page);
  // Only the second half of the stamp is compared, and it rises by exactly one although two
  // resumed requests came before, so those were not counted.
  EXPECT_EQ(page._accountSourceStamp.second, stamp.second + 1) << "a request that is not a resume is tracked";
  EXPECT_TRUE(*page._trackedAccountSource == fresh);
  ASSERT_TRUE(world().settle([&] { return fresh.isReady(); }));
}

TEST_F(RescueRulesTest, TheApproximateLocalPriceUsesTheLocalCurrencyElseRoublesForRussianCheckouts) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  // The expected texts use two different spaces: a no-break space before the currency sign and a
  // narrow no-break space between thousands. An ordinary space in either place would fail the
  // comparison.
  const std::string nbsp = "\u00A0";
  struct Case {
    const char* name;
    json::Json info;
    std::string currency;
    // The plan costs 10 and two are bought. At 95.5 roubles that is 1910, and at 0.92 euros it is
    // 18.4, shown as 18. Without a local currency the rouble price appears when the checkout
    // country is Russia or not given, but not for Germany.
    std::optional<std::string> note;
  } cases[] = {
      {"roubles", {{"usd_rub_rate", 95.5}}, "USD", "≈ 1\u202F910" + nbsp + "₽"},
      {"a local currency first", {{"usd_rub_rate", 95.5}, {"local_currency", "EUR"}, {"usd_local_rate", 0.92}}, "USD",
       "≈ 18" + nbsp + "€"},
      {"a foreign checkout without a local currency", {{"usd_rub_rate", 95.5}, {"checkout_country", "DE"}}, "USD",
       std::nullopt},
      {"a Russian checkout", {{"usd_rub_rate", 95.5}, {"checkout_country", "RU"}}, "USD", "≈ 1\u202F910" + nbsp + "₽"},
      {"no rate", json::Json::object(), "USD", std::nullopt},
      {"a plan in another currency", {{"usd_rub_rate", 95.5}}, "EUR", std::nullopt},
  };
  for (const Case& c : cases) {
    // The rates are read from the page's loaded account info, so each row installs its own before
    // asking for the note.
    page._checkoutAccountInfo = DataOrFailure<AccountInfo>::data(AccountInfo::fromJson(c.info));
    Pricing plan = usdPlan("p1", "10");
    // The helper always makes a dollar plan, so the currency is replaced afterwards; a EUR plan
    // gets no note even though a rate is known.
    plan.currency = c.currency;
    EXPECT_EQ(rubNote(page, plan, 2), c.note) << c.name;
  }
}

TEST_F(RescueRulesTest, TheSbpFallbackLabelCarriesTheRoublePriceWhenOneIsKnown) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._webPricing = std::vector<Pricing>{usdPlan("p1", "10")};
  page._selectedPricingId = "p1";
  page._storeSubscription = true;
  // One plan at 10 dollars and 95.5 roubles gives the 955 expected in the label.
  page._checkoutAccountInfo = DataOrFailure<AccountInfo>::data(AccountInfo::fromJson({{"usd_rub_rate", 95.5}}));
  // The expected label is built from the translated template by replacing the seven characters of
  // the placeholder. If the template lacked it, find would return npos and replace would throw, so
  // the test also depends on that text.
  EXPECT_EQ(sbpFallbackButtonLabel(page),
            world().tr("checkout_sbp_fallback_cta_with_price").replace(
                world().tr("checkout_sbp_fallback_cta_with_price").find("{price}"), 7, "≈ 955\u00A0₽"));
  // Without a rate no rouble price can be worked out, so the label falls back to the text that has
  // no price in it.
  page._checkoutAccountInfo = DataOrFailure<AccountInfo>::data(AccountInfo::fromJson(json::Json::object()));
  EXPECT_EQ(sbpFallbackButtonLabel(page), world().tr("checkout_sbp_fallback_cta"));
}

TEST_F(RescueRulesTest, AStoreRefusalAnsweredWithGooglePayKeepsTheWebMethodAndGivesARussianBuyerSbp) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._checkoutCountry = "RU";
  page._webRecurring = false;
  page._webMethodTouched = false;
  page._webMethod = "stripe_card";
  // googlepay is never taken as a web method, and the card on the page was not the buyer's own
  // pick, so the Russian country decides and SBP replaces it.
  payInAppAfterRefusal(page, std::string("googlepay"), 0);
  EXPECT_EQ(page._webMethod, "payssion_sbp_ru");
  EXPECT_TRUE(page._webMethodTouched);
  EXPECT_EQ(page._webRoute, true);
  EXPECT_EQ(page._webMessage, storeUnavailableNotice());
  EXPECT_FALSE(page._webMessageStamp) << "a notice, not an error";
  // By now the page is on the web route and its method counts as touched, yet an offered method
  // named in a second answer still replaces SBP.
  payInAppAfterRefusal(page, std::string("paypal"), 0);
  EXPECT_EQ(page._webMethod, "paypal") << "a method the sheet chose and the page offers";
  EXPECT_EQ(storeUnavailableNotice().find("Google"), std::string::npos) << "no store this platform lacks is named";
}

}  // namespace
}  // namespace korvel::app
