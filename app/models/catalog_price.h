#pragma once

// A catalogue price as the purchase screens show it: rounded to the cent (halves away from
// zero), two decimals, none when whole; a text that is not a number comes back unchanged.
//
//   formatCatalogPrice("12.5") == "12.50";  formatCatalogPrice("12.0") == "12";
//   formatCatalogPrice("7.499") == "7.50";  formatCatalogPrice("n/a") == "n/a";

#include <string>
#include <string_view>

namespace korvel::app {

std::string formatCatalogPrice(std::string_view price);

}  // namespace korvel::app
