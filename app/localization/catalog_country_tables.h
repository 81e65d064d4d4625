#pragma once

// The built-in country tables behind catalog_names.h, fixed at build time:
//
// - the country table: 48 countries by lower-case ISO 3166-1 code, with their English,
//   Russian and Chinese (simplified) names; its English column is also the key of the
//   reverse lookup, beside a few English aliases;
// - the further languages' table: 34 of those countries with their usual short names in the
//   nine app languages the backend sends no place names in.

#include <array>
#include <optional>
#include <string_view>

namespace korvel::app::catalog {

struct CountryRow {
  std::string_view code;
  std::string_view english;
  std::string_view russian;
  std::string_view chinese;
};

// The nine languages of the further languages' table, in the order of its columns.
inline constexpr std::array<std::string_view, 9> kFurtherLanguages = {"ar", "pt", "es", "de", "fr",
                                                                        "tr", "it", "id", "ur"};

struct FurtherRow {
  std::string_view code;
  std::array<std::string_view, 9> names;  // in the order of kFurtherLanguages
};

struct EnglishAlias {
  std::string_view name;  // lower case
  std::string_view code;
};

const CountryRow* findCountry(std::string_view lowerCode);
const FurtherRow* findFurther(std::string_view lowerCode);
// The name of a further languages' row in one of the nine languages; none for another.
std::optional<std::string_view> furtherName(const FurtherRow& row, std::string_view language);

// The whole tables, in their order (the reverse lookup takes the first match).
const std::array<CountryRow, 48>& countries();
const std::array<FurtherRow, 34>& furtherLanguages();
const std::array<EnglishAlias, 9>& englishAliases();

}  // namespace korvel::app::catalog
