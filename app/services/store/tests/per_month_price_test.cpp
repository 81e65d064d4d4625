#include "app/services/store/per_month_price.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(PerMonthPriceTest, EachCurrencyInItsOwnForm) {
  struct Case {
    const char* currency;
    double amount;
    const char* expected;
  };
  const Case cases[] = {
      {"RUB", 1290.4, "1 290 \u20BD"},  {"RUB", 1234567.5, "1 234 568 \u20BD"}, {"RUB", 99, "99 \u20BD"},
      {"USD", 4.5, "$4.50"},            {"EUR", 3.99, "\u20AC3.99"},           {"GBP", 2, "\u00A32.00"},
      {"JPY", 500.4, "\u00A5500"},      {"IDR", 49000, "IDR 49000"},            {"CHF", 4.5, "CHF 4.50"},
      {"KWD", 1.5, "KWD 1.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPerMonthFallback(c.currency, c.amount), c.expected) << c.currency;
}

}  // namespace
}  // namespace korvel::app
