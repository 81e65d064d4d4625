#pragma once

#include <string>
#include <string_view>

namespace korvel::app {

// The country's name for a code in a language: empty for an empty code, the code itself when
// no name is known for it.
std::string nopayCountryName(std::string_view code, std::string_view language);

}  // namespace korvel::app
