/*
 * Feeds small hand-made catalogues to the hint and reads back the price and the button label. The
 * hint outlives a single test, so the fixture empties it afterwards, and a translate hook supplies
 * fixed texts.
 */
#include "app/services/notifications/checkout/shared_price_hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

// The defaults make a quote that counts, so a case changes just the trait it is about. The capital
// in "Month" also covers the case-blind period check.
Pricing monthly(std::string price, std::string currency, bool available = true, std::string period = "Month",
                std::string term = "1") {
  Pricing p;
  p.period = std::move(period);
  p.term = std::move(term);
  p.sharedVpn = SharedVpnQuote{.price = std::move(price), .currency = std::move(currency), .available = available};
  return p;
}

std::vector<VpnCountry> catalogue(std::vector<std::vector<Pricing>> packages) {
  VpnCountry country;
  for (auto& pricing : packages) {
    VpnPackage package;
    package.pricing = std::move(pricing);
    country.packages.push_back(std::move(package));
  }
  return {country};
}

class SharedPriceHintTest : public ::testing::Test {
 protected:
  SharedPriceHintTest() {
    // Other keys come back as themselves, which is how the personal label below shows that no
    // price was put in.
    MyAPI::hooks().translate = [](std::string_view key) -> std::string {
      if (key == "notice_action_shared_price") return "Shared from {price}";
      if (key == "notice_action_shared") return "Shared";
      return std::string(key);
    };
  }
  ~SharedPriceHintTest() override {
    MyAPI::hooks().translate = nullptr;
    SharedPriceHint::remember({});
  }
};

TEST_F(SharedPriceHintTest, TheLowestMonthlySharedQuoteInTheFirstCurrency) {
  // The first quote fixes EUR although written in lower case; 3.99 matches once trimmed, and 2.00
  // USD is passed over.
  SharedPriceHint::remember(catalogue({{monthly("4.99", "eur")}, {monthly("3.99", " EUR "), monthly("2.00", "USD")}}));
  EXPECT_EQ(SharedPriceHint::price(), "\u20AC3.99");
  EXPECT_EQ(noticeButtonLabel("notice_action_shared"), "Shared from \u20AC3.99");
  EXPECT_EQ(noticeButtonLabel("notice_action_personal"), "notice_action_personal");

  // The hint belongs to the account revision it was remembered at.
  MyAPI::accountRevision().raise();
  EXPECT_FALSE(SharedPriceHint::price());
  EXPECT_EQ(noticeButtonLabel("notice_action_shared"), "Shared");
}

TEST_F(SharedPriceHintTest, QuotesThatDoNotCount) {
  struct Case {
    const char* name;
    Pricing pricing;
  };
  const Case cases[] = {
      {"unavailable", monthly("1.00", "EUR", false)},
      {"yearly", monthly("1.00", "EUR", true, "year")},
      {"three_months", monthly("1.00", "EUR", true, "month", "3")},
      {"zero", monthly("0", "EUR")},
      {"not_a_number", monthly("free", "EUR")},
      {"no_currency", monthly("1.00", " ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A quote that counts goes in first, so the none that follows proves the hint was cleared and
    // not merely unset.
    SharedPriceHint::remember(catalogue({{monthly("4.99", "EUR")}}));
    ASSERT_TRUE(SharedPriceHint::price());
    SharedPriceHint::remember(catalogue({{c.pricing}}));
    EXPECT_FALSE(SharedPriceHint::price()) << "a catalogue without a counted quote clears the hint";
  }
  Pricing withoutQuote;
  withoutQuote.period = "month";
  withoutQuote.term = "1";
  SharedPriceHint::remember(catalogue({{withoutQuote}}));
  EXPECT_FALSE(SharedPriceHint::price());
}

TEST_F(SharedPriceHintTest, USDollarsAreNeverShown) {
  // USD is fixed first, so 1.50 EUR is skipped and the dollar price that remains is withheld.
  SharedPriceHint::remember(catalogue({{monthly("2.00", "USD"), monthly("1.50", "EUR")}}));
  EXPECT_FALSE(SharedPriceHint::price());
  EXPECT_EQ(noticeButtonLabel("notice_action_shared"), "Shared");
  SharedPriceHint::remember(catalogue({{monthly("1290.4", "RUB")}}));
  // The rouble price is shown in whole units with grouped digits: 1290.4 becomes 1 290.
  EXPECT_EQ(SharedPriceHint::price(), "1 290 \u20BD");
}

}  // namespace
}  // namespace korvel::app
