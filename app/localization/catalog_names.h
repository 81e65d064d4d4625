#pragma once

// Names of countries and cities in the app's language. The backend sends, for each country
// and city, names keyed by language, and localizedCatalogName picks the one to show; where
// only a country code or an English country name is known, the built-in country tables
// (catalog_country_tables.h) give the name or the code.
//
//   countryNameForCode(" US ", "zh-Hant-TW") == "美国"
//   countryCodeForEnglishName("Czech Republic") == "cz"
//   localizedCatalogName({{"en", "Netherlands"}}, "fr", "NL") == "Pays-Bas"
//
// Plain functions without state.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

// One name in one language, as a location catalogue or a service record gives it: the
// language key as sent ("en", "pt_BR", "cn") and the name.
using LanguageName = std::pair<std::string, std::string>;

// A language key in normal form: trimmed, lower-cased, the piece before the first "-" or
// "_", with "cn" read as "zh". "pt_BR" -> "pt", " ZH-Hant " -> "zh".
std::string primaryLanguageSubtag(std::string_view language);

// A place name in full Unicode lower case (root locale rules), for comparing names ignoring
// case: "РОССИЯ" -> "россия".
std::string lowerCasedName(std::string_view name);

// The built-in name of a country (code in any case, blanks around it ignored) in the
// language: Russian, Chinese or English from the country table, the further languages'
// table for the nine others, else the English name. None for a code that is not two
// characters or that neither table holds.
std::optional<std::string> countryNameForCode(std::optional<std::string_view> code, std::string_view language);

// The lower-case code of the country whose English name, or one of its English aliases
// ("usa", "great britain", "holland", ...), equals `name` ignoring case and blanks around it.
// None for an empty or unknown name.
std::optional<std::string> countryCodeForEnglishName(std::string_view name);

// Picks the name to show from (language, name) pairs, trimmed; pairs with a blank name do
// not count. In this order: the first pair in the requested language (keys and language in
// normal form); with a country code, the further languages' table's name in the language;
// the first English pair; the first pair; else none. The built-in Russian and Chinese names
// are not used here: a missing Russian name falls back to English.
std::optional<std::string> localizedCatalogName(const std::vector<LanguageName>& names, std::string_view language,
                                                std::optional<std::string_view> countryCode = std::nullopt);

}  // namespace korvel::app
