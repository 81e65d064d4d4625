/*
 * Looks a country's name up in a small constant table, with the language picking the column and
 * the country code the row.
 */
#include "testing/backend/service_api/home_country_names.h"

#include <array>

#include "lib/text/trimmed_lower.h"

namespace korvel::testing::backend {

namespace {

// The columns, in order; English first, the fallback for every other language.
constexpr std::array<std::string_view, 12> kLanguages = {"en", "ru", "zh", "ar", "pt", "es",
                                                         "de", "fr", "tr", "it", "id", "ur"};

struct CountryNames {
  std::string_view code;
  // A name's position is its language: inserting or reordering a language means the same change in
  // every row.
  std::array<std::string_view, 12> names;  // in the order of kLanguages
};

constexpr std::array<CountryNames, 2> kCountries = {{
    {"NL",
     {"Netherlands", "Нидерланды", "荷兰", "هولندا", "Países Baixos", "Países Bajos", "Niederlande", "Pays-Bas",
      "Hollanda", "Paesi Bassi", "Belanda", "نیدر لینڈز"}},
    {"DE",
     {"Germany", "Германия", "德国", "ألمانيا", "Alemanha", "Alemania", "Deutschland", "Allemagne", "Almanya",
      "Germania", "Jerman", "جرمنی"}},
}};

}  // namespace

std::string homeCountryName(std::string_view code, std::string_view language) {
  std::string lowered = text::trimmedAsciiLower(language);
  // "pt_BR" is "pt_br" by now and is cut to "pt", column 4; without a separator the whole text
  // stays.
  lowered = lowered.substr(0, lowered.find_first_of("-_"));
  // Column 0, English, stands when no language matches, empty text included.
  std::size_t column = 0;
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i] == lowered) column = i;
  }
  for (const CountryNames& country : kCountries) {
    // The code is compared exactly, so "nl" finds no row and comes back as "nl".
    if (country.code == code) return std::string(country.names[column]);
  }
  return std::string(code);
}

}  // namespace korvel::testing::backend
