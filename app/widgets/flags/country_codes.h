#pragma once

// The country codes a flag is drawn for: the ISO 3166-1 alpha-2 codes in lower case.
//
//   flagCountryCode("DE") == "de"        // any case
//   flagCountryCode("uk") == "gb"        // the reserved code some services still send
//   flagCountryCode("zz") == std::nullopt

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::app {

// Every officially assigned ISO 3166-1 alpha-2 code, lower case, in alphabetical order.
std::span<const std::string_view> isoCountryCodes();

// The lower-case ISO code whose flag stands for `code`, or none when the code names no
// country.
std::optional<std::string> flagCountryCode(std::string_view code);

}  // namespace korvel::app
