#pragma once

// The names of the test account's home countries (NL, DE) in the twelve languages of the
// app's interface, as CLDR gives them, for the split home's "home_country_name".
//
//   homeCountryName("NL", "de") == "Niederlande"
//   homeCountryName("DE", "pt_BR") == "Alemanha"    // the language's first part counts
//   homeCountryName("NL", "sv") == "Netherlands"    // another language: English
//   homeCountryName("CH", "de") == "CH"             // another country: its code

#include <string>
#include <string_view>

namespace korvel::testing::backend {

std::string homeCountryName(std::string_view code, std::string_view language);

}  // namespace korvel::testing::backend
