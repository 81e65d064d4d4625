#pragma once

// giftMoney: an amount and its currency as the gift screens show them: rounded to the cent,
// without decimals when that is a whole number, else with two, then a blank and the code.
//
//   giftMoney("USD", 12.0) == "12 USD";  giftMoney("USD", 12.5) == "12.50 USD";
//   giftMoney("EUR", 2.999) == "3 EUR"

#include <string>
#include <string_view>

namespace korvel::app {

std::string giftMoney(std::string_view currency, double amount);

}  // namespace korvel::app
