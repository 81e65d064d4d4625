// Money in a locale's own writing: the currency's symbol, the locale's separators and the
// currency's own decimals, and no text at all for what is no amount or no currency.

#include "platform/toolkit/l10n/money_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace korvel::toolkit::l10n {
namespace {

TEST(MoneyFormatTest, WritesTheAmountAsTheLocaleWritesMoney) {
  const std::string nbsp = "\u00A0";
  struct Case {
    double amount;
    const char* currency;
    const char* locale;
    std::string text;
  };
  const Case cases[] = {
      {4.99, "EUR", "de", "4,99" + nbsp + "€"},
      {1234.5, "USD", "en", "$1,234.50"},
      {1234.5, "EUR", "de_AT", "€" + nbsp + "1.234,50"},
      {1500, "JPY", "en", "¥1,500"},  // no decimals for yen
      {5, "usd", "en", "$5.00"},      // any case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.currency) + " " + c.locale);
    EXPECT_EQ(formatMoney(c.amount, c.currency, *Locale::parse(c.locale)), c.text);
  }
}

TEST(MoneyFormatTest, RefusesWhatIsNoAmountOrNoCurrency) {
  const Locale english("en");
  EXPECT_EQ(formatMoney(5, "", english), std::nullopt);
  EXPECT_EQ(formatMoney(5, "US", english), std::nullopt);
  EXPECT_EQ(formatMoney(5, "EURO", english), std::nullopt);
  EXPECT_EQ(formatMoney(5, "U$D", english), std::nullopt);
  EXPECT_EQ(formatMoney(std::numeric_limits<double>::infinity(), "USD", english), std::nullopt);
  EXPECT_EQ(formatMoney(std::numeric_limits<double>::quiet_NaN(), "USD", english), std::nullopt);
  EXPECT_EQ(formatMoney(5, "USD", Locale("")), std::nullopt);
}

}  // namespace
}  // namespace korvel::toolkit::l10n
