/*
 * Finds country names and codes in ICU's locale data and picks a display name from language and
 * name pairs. Inputs are first brought to one form: language codes to their primary subtag,
 * country codes to two upper-case letters that ICU lists. ICU is asked for a name only after that,
 * and each public lookup reports a miss as an empty optional.
 */
#include "app/services/support/country_names.h"

#include <cctype>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {
namespace {

bool isTwoLetters(std::string_view code) {
  // The casts are needed because isalpha is undefined for negative values, which bytes of
  // non-ASCII text can be where char is signed.
  return code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
         std::isalpha(static_cast<unsigned char>(code[1]));
}

// ICU's list of ISO 3166-1 codes, upper case.
bool isAssigned(const std::string& upperCode) {
  for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
    if (upperCode == *code) return true;
  }
  return false;
}

// ICU's display name of the region in the language, or none when its data holds no name
// there (ICU then answers the code itself).
std::optional<std::string> icuRegionName(const std::string& upperCode, const std::string& language) {
  const icu::Locale region("", upperCode.c_str());
  const icu::Locale display(language.c_str());
  icu::UnicodeString name;
  region.getDisplayCountry(display, name);
  std::string out;
  name.toUTF8String(out);
  // Treating the echoed code as no name is what lets callers go on to their own fallback instead
  // of showing "DE".
  if (out.empty() || out == upperCode) return std::nullopt;
  return out;
}

// The languages the app offers whose place names the backend does not send.
bool translatedHere(const std::string& primary) {
  for (const char* l : {"ar", "pt", "es", "de", "fr", "tr", "it", "id", "ur"}) {
    if (primary == l) return true;
  }
  return false;
}

}  // namespace

std::string primaryLanguageSubtag(std::string_view language) {
  const std::size_t cut = language.find_first_of("-_");
  // Without a separator `cut` is npos and substr keeps the whole code.
  std::string primary = text::unicodeTrimmedAsciiLower(language.substr(0, cut));
  if (primary == "cn") primary = "zh";
  return primary;
}

std::string lowerCasedName(std::string_view name) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // The root locale keeps the result independent of the device's language; Turkish rules, for one,
  // would lower "I" to a dotless letter.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::optional<std::string> countryNameForCode(std::string_view code, std::string_view language) {
  const std::string_view trimmed = text::trimUnicodeSpace(code);
  if (!isTwoLetters(trimmed)) return std::nullopt;
  const std::string upper = text::asciiUpper(trimmed);
  if (!isAssigned(upper)) return std::nullopt;
  const std::string primary = primaryLanguageSubtag(language);
  // An empty language skips straight to the English name.
  if (!primary.empty()) {
    if (std::optional<std::string> name = icuRegionName(upper, primary)) return name;
  }
  return icuRegionName(upper, "en");
}

std::optional<std::string> countryCodeForEnglishName(std::string_view name) {
  const std::string wanted = text::unicodeTrimmedAsciiLower(name);
  if (wanted.empty()) return std::nullopt;
  if (wanted == "united states of america" || wanted == "usa") return "us";
  if (wanted == "united arab emirates") return "ae";
  // Looks up English names one by one until one matches, so an unknown name costs a pass over the
  // whole ICU list.
  for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
    const std::optional<std::string> english = icuRegionName(*code, "en");
    if (english && text::asciiLower(*english) == wanted) return text::asciiLower(*code);
  }
  return std::nullopt;
}

std::optional<std::string> localizedCatalogName(const std::vector<LanguageName>& names, std::string_view language,
                                                std::optional<std::string_view> countryCode) {
  const std::string wanted = primaryLanguageSubtag(language);
  const LanguageName* english = nullptr;
  const LanguageName* first = nullptr;
  // A match in the wanted language returns at once, wherever it stands; the first English pair and
  // the first usable pair are only remembered, as pointers into `names`, for use after the loop.
  for (const LanguageName& pair : names) {
    if (text::trimUnicodeSpace(pair.second).empty()) continue;
    const std::string primary = primaryLanguageSubtag(pair.first);
    if (!wanted.empty() && primary == wanted) return std::string(text::trimUnicodeSpace(pair.second));
    if (english == nullptr && primary == "en") english = &pair;
    if (first == nullptr) first = &pair;
  }
  // This gives the country's name, not the place's: "Berlin" sent only in English, with language
  // "de" and code "DE", becomes "Deutschland". It asks icuRegionName directly because
  // countryNameForCode would fall back to the English country name and hide the English place name
  // below.
  if (countryCode && translatedHere(wanted) && isTwoLetters(text::trimUnicodeSpace(*countryCode))) {
    const std::string upper = text::asciiUpper(text::trimUnicodeSpace(*countryCode));
    if (isAssigned(upper)) {
      if (std::optional<std::string> name = icuRegionName(upper, wanted)) return name;
    }
  }
  if (english != nullptr) return std::string(text::trimUnicodeSpace(english->second));
  if (first != nullptr) return std::string(text::trimUnicodeSpace(first->second));
  return std::nullopt;
}

}  // namespace korvel::app
