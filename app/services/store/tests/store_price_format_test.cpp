#include "app/services/store/store_price_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/store/per_month_price.h"

namespace korvel::app {
namespace {

TEST(StorePriceFormatTest, AmountsAreWrittenTheWayTheStoreWritesItsPrices) {
  struct Case {
    const char* currency;
    std::optional<std::string> store;
    double amount;
    std::string expected;
  };
  const Case cases[] = {
      {"USD", "$4.99", 1.6633, "$1.66"},
      {"RUB", "1\u00A0990,00 \u20BD", 1234.5, "1\u00A0234,50 \u20BD"},
      {"JPY", "\u00A51,200", 400.4, "\u00A5400"},
      // No fraction digits in yen: the comma groups, and a half rounds up.
      {"JPY", "\u00A51,200", 1234.5, "\u00A51,235"},
      // Three fraction digits in dinars.
      {"BHD", "BHD 1.234", 0.5, "BHD 0.500"},
      // Before three digits, in a currency of two fraction digits, a dot groups.
      {"CZK", "1.234 K\u010D", 1234.6, "1.235 K\u010D"},
      {"CHF", "CHF\u00A01\u2019234.50", 12345.6, "CHF\u00A012\u2019345.60"},
      {"EUR", "4,99\u00A0\u20AC", 2.5, "2,50\u00A0\u20AC"},
      {"EUR", "12 \u20AC", 3.49, "3 \u20AC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatLikeStorePrice(c.currency, c.store, c.amount), c.expected) << c.store.value_or("none");
  }
}

TEST(StorePriceFormatTest, WithoutAUsableStoreTextTheFallbackWrites) {
  struct Case {
    const char* currency;
    std::optional<std::string> store;
  };
  const Case cases[] = {
      {"USD", std::nullopt},
      {"USD", "1,234,56"},  // both separators would be the comma
      {"USD", "free"},
      {"USD", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatLikeStorePrice(c.currency, c.store, 4.5), formatPerMonthFallback(c.currency, 4.5))
        << c.store.value_or("none");
  }
  EXPECT_EQ(StorePriceTemplate::parse("1,234,56", "USD"), std::nullopt);
}

TEST(StorePriceFormatTest, CurrencyDigitsFollowTheMinorUnit) {
  EXPECT_EQ(isoCurrencyDigits("jpy"), 0);
  EXPECT_EQ(isoCurrencyDigits("KWD"), 3);
  EXPECT_EQ(isoCurrencyDigits("EUR"), 2);
  EXPECT_EQ(isoCurrencyDigits("???"), 2);
}

}  // namespace
}  // namespace korvel::app
