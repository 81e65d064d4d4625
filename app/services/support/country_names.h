#pragma once

// Country names by two-letter code, in the user's language, and the pick of a name for a
// place from the (language, name) pairs the backend sends. The names come from ICU's locale
// data, so every ISO 3166-1 code has one in every language the app offers.
//
//   countryNameForCode("DE", "ru") == "Германия"
//   countryCodeForEnglishName("united states of america") == "us"
//   localizedCatalogName({{"en", "Berlin"}, {"ru", "Берлин"}}, "ru-RU") == "Берлин"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

// One name in one language, as a location catalogue or a service record gives it: the
// language code as sent ("en", "pt_BR", "cn") and the name.
using LanguageName = std::pair<std::string, std::string>;

// The primary language subtag of a language code: the part before the first "-" or "_",
// lower case, with "cn" read as "zh". "pt_BR" -> "pt".
std::string primaryLanguageSubtag(std::string_view language);

// A place name in full Unicode lower case (root locale rules), for comparing names ignoring
// case: "РОССИЯ" -> "россия".
std::string lowerCasedName(std::string_view name);

// The name of the country with this two-letter code (any case) in the language; the English
// name when the language has none. None for a code that is not two letters or that names no
// country.
std::optional<std::string> countryNameForCode(std::string_view code, std::string_view language);

// The lower-case two-letter code of the country whose English name equals `name` ignoring
// case and blanks around it ("united states of america" and "usa" also name "us"). None for
// an empty or unknown name.
std::optional<std::string> countryCodeForEnglishName(std::string_view name);

// Picks the name to show from (language, name) pairs, trimmed; pairs with a blank name do
// not count. In this order: the first pair in the requested language (primary subtags
// compared); for a language whose names the backend does not send (every app language but
// English, Russian and Chinese) the country's own name in it when a country code is given;
// the first English pair; the first pair; else none.
std::optional<std::string> localizedCatalogName(const std::vector<LanguageName>& names, std::string_view language,
                                                std::optional<std::string_view> countryCode = std::nullopt);

}  // namespace korvel::app
