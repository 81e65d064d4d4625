// Dollar amounts in roubles and in local currencies: rounding, digit groups, symbols, the small
// totals with decimals, and the amounts and rates that give nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/features/free_tier/usd_amount_texts.h"

namespace korvel::app {
namespace {

// Written as escapes because these spaces look like ordinary ones in an editor; a plain space in
// the expected text would not match.
const std::string kNbsp = "\u00A0";
const std::string kGroup = "\u202F";

// 4.99 * 92.5 = 461.575 gives 462, and 20 * 95.5 = 1910 gets a separator after the 1. A zero
// amount, a rate of 0 or below, NaN and infinity yield no text at all, not a zero sum.
TEST(UsdAmountTextsTest, RoublesRoundHalfAwayFromZeroAndGroupTheirDigits) {
  struct Case {
    double usd;
    double rate;
    std::optional<std::string> text;
  } cases[] = {
      {4.99, 92.5, "462" + kNbsp + "₽"},
      {1000, 100, "100" + kGroup + "000" + kNbsp + "₽"},
      {20, 95.5, "1" + kGroup + "910" + kNbsp + "₽"},
      {12345.67, 100, "1" + kGroup + "234" + kGroup + "567" + kNbsp + "₽"},
      {0, 95, std::nullopt},
      {5, 0, std::nullopt},
      {5, -1, std::nullopt},
      {5, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), 95, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rubFromUsd(c.usd, c.rate), c.text) << c.usd << " at " << c.rate;
}

// Euros show 4.5 * 0.92 = 4.14 with decimals but 18.4 as 18; the lira's 2.25 becomes 2, so a small
// total alone does not bring decimals. SEK is shown by its code, and " rub " gives the same 462 as
// rubFromUsd, so spaces and case in the code do not matter.
TEST(UsdAmountTextsTest, LocalCurrenciesUseTheirSymbolAndDecimalsOnlyForSmallTotals) {
  struct Case {
    std::string code;
    double usd;
    double rate;
    std::optional<std::string> text;
  } cases[] = {
      {"eur", 4.5, 0.92, "4.14" + kNbsp + "€"},
      {"EUR", 20, 0.92, "18" + kNbsp + "€"},
      {"EUR", 5, 1, "5" + kNbsp + "€"},
      {"TRY", 4.5, 0.5, "2" + kNbsp + "₺"},
      {"SEK", 2, 10.5, "21" + kNbsp + "SEK"},
      {" rub ", 4.99, 92.5, "462" + kNbsp + "₽"},
      {"JPY", 100, 150, "15" + kGroup + "000" + kNbsp + "¥"},
      {"USD", 5, 1, std::nullopt},
      {"", 5, 1, std::nullopt},
      {"EUR", 0, 0.92, std::nullopt},
      {"EUR", 5, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localCurrencyFromUsd(c.code, c.usd, c.rate), c.text) << c.code << " " << c.usd << " at " << c.rate;
  }
}

}  // namespace
}  // namespace korvel::app
