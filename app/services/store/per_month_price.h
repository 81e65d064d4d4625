#pragma once

// formatPerMonthFallback: a price per month written without the store's own formatting, for
// offers whose price the store does not format.
//
//   formatPerMonthFallback("RUB", 1290.4) == "1 290 ₽"
//   formatPerMonthFallback("EUR", 3.99)   == "€3.99"
//   formatPerMonthFallback("CHF", 4.5)    == "CHF 4.50"
//   formatPerMonthFallback("JPY", 500)    == "¥500"
//
// RUB, IDR, JPY, KRW, VND, CLP, HUF, ISK and UGX without decimals; the three-decimal
// currencies (BHD, IQD, JOD, KWD, LYD, OMR, TND) with three; every other with two.

#include <string>
#include <string_view>

namespace korvel::app {

std::string formatPerMonthFallback(std::string_view currency, double amount);

}  // namespace korvel::app
