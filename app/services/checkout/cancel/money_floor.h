#pragma once

// formatMoneyFloor: an amount cut down to whole cents for display: the whole part alone when
// the cents are zero, else the whole part, "." and two digits; never a sign or separators.
// Zero, negative, infinite and non-numbers give "0".
//
//   formatMoneyFloor(12.5) == "12.50";  formatMoneyFloor(9.999) == "9.99";  formatMoneyFloor(10) == "10"

#include <string>

namespace korvel::app {

std::string formatMoneyFloor(double amount);

}  // namespace korvel::app
