/*
 * Checks price lines from their inputs to the finished text. The first test covers which price,
 * trial and gateway follow from the route, store and country; the second runs the line methods and
 * compares the key and the Russian wording; the last covers how placeholders are filled and how
 * lines compare. The input helpers share one gateway offer, 4.99 for one service and 8.99 for a
 * pair, from which the cases switch parts off. A case with no expected key expects no line.
 */
#include "app/features/nopay/price/nopay_price_strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

// Both amounts and both offers are present, so a test can remove one part and know that it caused
// the difference.
PriceHint gatewayHint() {
  return {.route = NopayPriceRoute::gateway,
          .currency = "USD",
          .one = "4.99",
          .pair = "8.99",
          .trialAvailable = true,
          .pairAvailable = true};
}

// With the default country the gateway counts as Russian; pass another code for the card-only
// wordings.
NopayPriceInputs gateway(std::string country = "RU") { return {.hint = gatewayHint(), .countryCode = std::move(country)}; }

NopayPriceInputs store(std::optional<std::string> one, std::optional<std::string> pair) {
  // The gateway's amounts stay in the hint. A store case that expects no price thereby also shows
  // that 4.99 isn't used in place of a missing store price.
  PriceHint hint = gatewayHint();
  hint.route = NopayPriceRoute::store;
  return {.hint = hint, .store = "Store", .storeOne = std::move(one), .storePair = std::move(pair),
          .storeTrialAvailable = true};
}

// The trial and pair offers stay on, so a line that is absent for these inputs is absent for want
// of an amount.
NopayPriceInputs priceless() {
  NopayPriceInputs inputs = gateway();
  inputs.hint.one = "";
  inputs.hint.pair = "";
  return inputs;
}

TEST(NopayPriceInputsTest, PricesAndGatewayByRouteAndCountry) {
  struct Case {
    const char* name;
    NopayPriceInputs inputs;
    std::optional<std::string> one;
    std::optional<std::string> pair;
    bool trial;
    bool rubleNote;
    bool ruGateway;
  };
  // The country is blank here, so the trial decides: with one the gateway counts as Russian,
  // without one it doesn't.
  NopayPriceInputs noTrial = gateway("");
  noTrial.hint.trialAvailable = false;
  NopayPriceInputs unknownRoute = gateway("");
  // Country and trial are as in the blank-country case that counts as Russian, which leaves the
  // route as the reason for a different answer.
  unknownRoute.hint.route = NopayPriceRoute::unknown;
  NopayPriceInputs storeNoTrial = store("  ", std::nullopt);
  // The hint still says that a trial is available, so an answer of false has to come from the
  // store's own flag.
  storeNoTrial.storeTrialAvailable = false;
  // A gateway price is the amount joined to its currency, "4.99" and "USD" giving "4.99 USD". A
  // store price is already formatted text and is just trimmed, so " 5,49 € " keeps its comma and
  // sign; one made of blanks counts as missing.
  const std::vector<Case> cases = {
      {"gateway in Russia", gateway("RU"), "4.99 USD", "8.99 USD", true, true, true},
      {"gateway, country in lower case with blanks", gateway(" ru "), "4.99 USD", "8.99 USD", true, true, true},
      {"gateway abroad", gateway("DE"), "4.99 USD", "8.99 USD", true, false, false},
      {"gateway, unknown country, trial", gateway(""), "4.99 USD", "8.99 USD", true, true, true},
      {"gateway, unknown country, no trial", noTrial, "4.99 USD", "8.99 USD", false, false, false},
      {"unknown route, unknown country", unknownRoute, "4.99 USD", "8.99 USD", true, false, false},
      {"gateway without amounts", priceless(), std::nullopt, std::nullopt, true, true, true},
      {"store prices trimmed", store(" 5,49 € ", "9,99 €"), "5,49 €", "9,99 €", true, false, false},
      {"blank store price", storeNoTrial, std::nullopt, std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.inputs.onePrice(), c.one);
    EXPECT_EQ(c.inputs.pairPrice(), c.pair);
    EXPECT_EQ(c.inputs.trialAvailable(), c.trial);
    EXPECT_EQ(c.inputs.showRubleNote(), c.rubleNote);
    EXPECT_EQ(c.inputs.isRuGateway(), c.ruGateway);
    EXPECT_FALSE(c.inputs.isApplePayGateway());
  }
  // The flag and a non-Russian gateway are both needed: DE answers true, and the same inputs with
  // RU answer false.
  NopayPriceInputs applePay = gateway("DE");
  applePay.applePayAvailable = true;
  EXPECT_TRUE(applePay.isApplePayGateway());
  applePay.countryCode = "RU";
  EXPECT_FALSE(applePay.isApplePayGateway()) << "a Russian gateway never";
}

using Line = std::function<std::optional<NopayPriceLine>(const NopayPriceStrings&)>;

TEST(NopayPriceStringsTest, KeysAndBuiltInTexts) {
  struct Case {
    const char* name;
    NopayPriceInputs inputs;
    bool entryHome;
    // Holds a pointer to a const member function. std::function calls it on the object passed in,
    // so `c.line(strings)` with &NopayPriceStrings::keepOne runs `strings.keepOne()`.
    Line line;
    // None when the method should answer no line; `ru` is then not compared.
    std::optional<std::string> key;
    std::string ru;
  };
  NopayPriceInputs noPairOffer = gateway();
  // The pair amount of 8.99 is still there, so the footnote and the pair trial vanish because of
  // the offer, not the price.
  noPairOffer.hint.pairAvailable = false;
  // The key changes with the wording, so a translation can't be paired with the wrong sentence.
  // Suffixes add up: keepPair without a price and with a foreign entry gives "_unknown_near".
  // keepPairShort doesn't mention the entry, so its key stays plain even with `entryHome` false.
  // For keepOne the missing price ends in "_missing", and the text names the store. The store's
  // pair trial is absent although a pair price of "9" is given, while its trial for one service
  // exists.
  const std::vector<Case> cases = {
      {"after test, one", gateway(), true, &NopayPriceStrings::afterTestOne, "nopay.a1.price_after_test_one",
       "После теста — 1 VPN, 4.99 USD в месяц."},
      {"after test, pair", gateway(), true, &NopayPriceStrings::afterTestPair, "nopay.a1.price_after_test_pair",
       "После теста — 2 VPN, 8.99 USD в месяц."},
      {"after test without a price", priceless(), true, &NopayPriceStrings::afterTestOne, std::nullopt, ""},
      {"keep one", gateway(), true, &NopayPriceStrings::keepOne, "nopay.a1.price_keep_one",
       "Личный VPN в той же стране · 4.99 USD в месяц"},
      {"keep one, blank store price", store(" ", std::nullopt), true, &NopayPriceStrings::keepOne,
       "nopay.a1.price_keep_one_missing", "Личный VPN в той же стране · цену покажет Store перед оплатой"},
      {"keep pair", gateway(), true, &NopayPriceStrings::keepPair, "nopay.a1.price_keep_pair",
       "Вход в вашей стране и выход · 2 VPN · 8.99 USD в месяц"},
      {"keep pair near", gateway(), false, &NopayPriceStrings::keepPair, "nopay.a1.price_keep_pair_near",
       "Вход рядом с вами и выход · 2 VPN · 8.99 USD в месяц"},
      {"keep pair unknown near", priceless(), false, &NopayPriceStrings::keepPair,
       "nopay.a1.price_keep_pair_unknown_near", "Вход рядом с вами и выход · 2 VPN · цену покажем до оплаты"},
      {"keep pair short", gateway(), false, &NopayPriceStrings::keepPairShort, "nopay.a1.price_keep_pair_short",
       "2 VPN · 8.99 USD в месяц"},
      {"keep pair short unknown", priceless(), true, &NopayPriceStrings::keepPairShort,
       "nopay.a1.price_keep_pair_short_unknown", "2 VPN · цену покажем до оплаты"},
      {"per month one", gateway(), true, &NopayPriceStrings::perMonthOne, "nopay.a1.price_per_month_one",
       "4.99 USD/мес"},
      {"per month pair", gateway(), true, &NopayPriceStrings::perMonthPair, "nopay.a1.price_per_month_pair",
       "8.99 USD/мес"},
      {"per month without a price", priceless(), true, &NopayPriceStrings::perMonthPair, std::nullopt, ""},
      {"pair footnote", gateway(), true, &NopayPriceStrings::pairFootnote, "nopay.a1.price_pair_footnote",
       "Через вход в вашей стране — это 2 VPN: вход и выход. Если решите оставить, 8.99 USD в месяц — покажем до "
       "оплаты"},
      {"pair footnote near", gateway(), false, &NopayPriceStrings::pairFootnote, "nopay.a1.price_pair_footnote_near",
       "Через вход рядом с вами — это 2 VPN: вход и выход. Если решите оставить, 8.99 USD в месяц — покажем до "
       "оплаты"},
      {"pair footnote unknown", priceless(), true, &NopayPriceStrings::pairFootnote,
       "nopay.a1.price_pair_footnote_unknown",
       "Через вход в вашей стране — это 2 VPN: вход и выход. Если решите оставить, цену покажем до оплаты"},
      {"pair footnote without a pair offer", noPairOffer, true, &NopayPriceStrings::pairFootnote, std::nullopt, ""},
      {"trial in the store", store("5,49 €", std::nullopt), true, &NopayPriceStrings::trial,
       "nopay.a1.price_trial_store",
       "Или 7 дней без оплаты в Store, потом 5,49 € в месяц. Отменить можно в любой момент."},
      {"trial, Russian gateway", gateway("RU"), true, &NopayPriceStrings::trial, "nopay.a1.price_trial_gateway",
       "Или 7 дней без оплаты: привяжете карту или СБП, первое списание через 7 дней — 4.99 USD в месяц. Отменить "
       "можно в любой момент."},
      {"trial, card gateway", gateway("DE"), true, &NopayPriceStrings::trial, "nopay.a1.price_trial_gateway_card",
       "Или 7 дней без оплаты: привяжете карту, первое списание через 7 дней — 4.99 USD в месяц. Отменить можно в "
       "любой момент."},
      {"trial without a price", priceless(), true, &NopayPriceStrings::trial, std::nullopt, ""},
      {"pair trial, Russian gateway", gateway("RU"), true, &NopayPriceStrings::pairTrial, "nopay.a1.price_pair_trial",
       "Или 7 дней без оплаты — на оба VPN: привяжете карту или СБП, первое списание через 7 дней — 8.99 USD в "
       "месяц. Отменить можно в любой момент."},
      {"pair trial, card gateway", gateway("DE"), true, &NopayPriceStrings::pairTrial,
       "nopay.a1.price_pair_trial_card",
       "Или 7 дней без оплаты — на оба VPN: привяжете карту, первое списание через 7 дней — 8.99 USD в месяц. "
       "Отменить можно в любой момент."},
      {"pair trial in the store", store("5", "9"), true, &NopayPriceStrings::pairTrial, std::nullopt, ""},
      {"pair trial without a pair offer", noPairOffer, true, &NopayPriceStrings::pairTrial, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayPriceStrings strings{.inputs = c.inputs, .entryHome = c.entryHome};
    const std::optional<NopayPriceLine> line = c.line(strings);
    // ASSERT leaves the test on a mismatch, so the key dereferenced below is present whenever a
    // line is.
    ASSERT_EQ(line.has_value(), c.key.has_value());
    if (!line) continue;
    EXPECT_EQ(line->key, *c.key);
    // The arguments are checked through the filled text, not one by one.
    EXPECT_EQ(line->textRu(), c.ru);
  }
}

TEST(NopayPriceLineTest, FormatEqualityAndTextForm) {
  EXPECT_EQ(format("{price}/мес", {}), "{price}/мес") << "no args: unchanged";
  // Arguments are filled one after another in list order. {a} gives "1 {b} 1", then {b} puts in
  // "{a}", and since a's turn is over that text stays.
  EXPECT_EQ(format("{a} {b} {a}", {{"a", "1"}, {"b", "{a}"}}), "1 {a} 1") << "an earlier name stays in a later value";
  // Here the later name does get filled: {price} gives "{store} {store}", then both become "S".
  EXPECT_EQ(format("{price} {store}", {{"price", "{store}"}, {"store", "S"}}), "S S");

  const NopayPriceLine line{.key = "k", .ru = "{a}{b}", .args = {{"a", "1"}, {"b", "2"}}};
  // The same arguments in another order make an equal line. The hash has to ignore the order too,
  // since equal keys with different hashes would break unordered containers.
  const NopayPriceLine reordered{.key = "k", .ru = "{a}{b}", .args = {{"b", "2"}, {"a", "1"}}};
  EXPECT_EQ(line, reordered);
  EXPECT_EQ(std::hash<NopayPriceLine>{}(line), std::hash<NopayPriceLine>{}(reordered));
  EXPECT_NE(line, (NopayPriceLine{.key = "k", .ru = "{a}{b}", .args = {{"a", "1"}, {"b", "3"}}}));
  // A missing argument counts as a difference, just as a changed value does.
  EXPECT_NE(line, (NopayPriceLine{.key = "k", .ru = "{a}{b}", .args = {{"a", "1"}}}));
  EXPECT_NE(line, (NopayPriceLine{.key = "k2", .ru = "{a}{b}", .args = line.args}));
  // The text form shows the key and the filled template, "{a}{b}" with 1 and 2.
  EXPECT_EQ(line.toString(), "NopayPriceLine(k: 12)");
}

}  // namespace
}  // namespace korvel::app
