/*
 * Chooses display names for countries and cities, and maps English country names back to codes.
 * Everything first passes through normalisation: language keys are cut to a primary subtag, codes
 * are trimmed and lower-cased, and names are lower-cased by ICU. The lookups then try their
 * sources in a fixed order and return the first hit as an owned string.
 */
#include "app/localization/catalog_names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/localization/catalog_country_tables.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

std::string trimmedName(const LanguageName& pair) { return std::string(text::trimUnicodeSpace(pair.second)); }

}  // namespace

std::string primaryLanguageSubtag(std::string_view language) {
  const std::string normal = text::unicodeTrimmedAsciiLower(language);
  // Without a separator find_first_of gives npos and substr keeps the whole key.
  std::string primary = normal.substr(0, normal.find_first_of("-_"));
  // Compared after lower-casing and cutting, so " CN " also becomes "zh".
  if (primary == "cn") primary = "zh";
  return primary;
}

std::string lowerCasedName(std::string_view name) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // Root rules keep the result independent of the user's locale: Turkish rules would lower the "I"
  // of "ITALY" to a dotless letter, and it would no longer equal "italy".
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::optional<std::string> countryNameForCode(std::optional<std::string_view> code, std::string_view language) {
  if (!code) return std::nullopt;
  const std::string lower = text::unicodeTrimmedAsciiLower(*code);
  // The length is checked after trimming, so " US " passes and "usa" does not.
  if (lower.size() != 2) return std::nullopt;
  const std::string primary = primaryLanguageSubtag(language);
  const catalog::CountryRow* country = catalog::findCountry(lower);
  if (country != nullptr) {
    if (primary == "ru") return std::string(country->russian);
    if (primary == "zh") return std::string(country->chinese);
    if (primary == "en") return std::string(country->english);
  }
  // Other languages get here even when the country is known: "us" in "de" gives "USA".
  if (const catalog::FurtherRow* further = catalog::findFurther(lower)) {
    if (const std::optional<std::string_view> name = catalog::furtherName(*further, primary)) return std::string(*name);
  }
  // Last resort for a language without a column ("ko") or a country without a further row ("am" in
  // "de" gives "Armenia").
  if (country != nullptr) return std::string(country->english);
  return std::nullopt;
}

std::optional<std::string> countryCodeForEnglishName(std::string_view name) {
  const std::string wanted = lowerCasedName(text::trimUnicodeSpace(name));
  if (wanted.empty()) return std::nullopt;
  for (const catalog::CountryRow& row : catalog::countries()) {
    // Table names are in display case and may hold non-ASCII letters, so both sides get the same
    // Unicode lowering; "TÜRKIYE" then meets "Türkiye".
    if (lowerCasedName(row.english) == wanted) return std::string(row.code);
  }
  for (const catalog::EnglishAlias& alias : catalog::englishAliases()) {
    if (alias.name == wanted) return std::string(alias.code);
  }
  return std::nullopt;
}

std::optional<std::string> localizedCatalogName(const std::vector<LanguageName>& names, std::string_view language,
                                                std::optional<std::string_view> countryCode) {
  const std::string wanted = primaryLanguageSubtag(language);
  // Pointers into the caller's vector, which keep its order and avoid copying the names; they are
  // used only during this call.
  std::vector<const LanguageName*> kept;
  for (const LanguageName& pair : names) {
    if (!text::trimUnicodeSpace(pair.second).empty()) kept.push_back(&pair);
  }
  for (const LanguageName* pair : kept) {
    if (primaryLanguageSubtag(pair->first) == wanted) return trimmedName(*pair);
  }
  if (countryCode) {
    // Tried before the English pair, so "fr" with "NL" gives "Pays-Bas" although the backend sent
    // "Netherlands". The answer is the country's name, so a code belongs only with a country's
    // names, not with a city's.
    if (const catalog::FurtherRow* row = catalog::findFurther(text::unicodeTrimmedAsciiLower(*countryCode))) {
      if (const std::optional<std::string_view> name = catalog::furtherName(*row, wanted)) return std::string(*name);
    }
  }
  for (const LanguageName* pair : kept) {
    if (primaryLanguageSubtag(pair->first) == "en") return trimmedName(*pair);
  }
  // Takes the first kept pair, not the first sent, which may be blank.
  if (!kept.empty()) return trimmedName(*kept.front());
  return std::nullopt;
}

}  // namespace korvel::app
