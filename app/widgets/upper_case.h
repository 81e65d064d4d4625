#pragma once

// Upper-casing of labels in the language being shown (Turkish "i" becomes "İ"), for the
// buttons whose label is shown upper-cased. Invalid UTF-8 comes back unchanged.

#include <string>
#include <string_view>

namespace korvel::app {

std::string upperCased(std::string_view text, std::string_view languageCode = "en");

}  // namespace korvel::app
