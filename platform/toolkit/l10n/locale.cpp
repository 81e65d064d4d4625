#include "platform/toolkit/l10n/locale.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "lib/text/ascii_case.h"

namespace korvel::toolkit::l10n {

namespace {

bool allOf(std::string_view s, int (*test)(int)) {
  return std::all_of(s.begin(), s.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

bool isLanguageSubtag(std::string_view s) { return (s.size() == 2 || s.size() == 3) && allOf(s, std::isalpha); }
bool isScriptSubtag(std::string_view s) { return s.size() == 4 && allOf(s, std::isalpha); }
bool isCountrySubtag(std::string_view s) {
  return (s.size() == 2 && allOf(s, std::isalpha)) || (s.size() == 3 && allOf(s, std::isdigit));
}
// Variants and extensions: ignored, but they must still look like subtags.
bool isOtherSubtag(std::string_view s) { return !s.empty() && s.size() <= 8 && allOf(s, std::isalnum); }

using text::asciiLower;
using text::asciiUpper;

// A script subtag's form: "Latn".
std::string title(std::string_view s) {
  std::string out = asciiLower(s);
  if (!out.empty()) out[0] = asciiUpper(out[0]);
  return out;
}

std::string joined(const std::string& language, const std::string& script, const std::string& country, char sep) {
  std::string out = language;
  if (!script.empty()) out += sep + script;
  if (!country.empty()) out += sep + country;
  return out;
}

}  // namespace

Locale::Locale(std::string_view language, std::string_view script, std::string_view country)
    : _language(asciiLower(language)), _script(title(script)), _country(asciiUpper(country)) {
  const bool wellFormed = isLanguageSubtag(_language) && (_script.empty() || isScriptSubtag(_script)) &&
                          (_country.empty() || isCountrySubtag(_country));
  if (!wellFormed) return;  // ICU would guess at malformed parts; keep them as given
  // ICU's canonical form applies the alias tables (deprecated languages and countries).
  const icu::Locale canonical = icu::Locale::createCanonical(joined(_language, _script, _country, '_').c_str());
  if (canonical.isBogus() || std::string_view(canonical.getLanguage()).empty()) return;
  _language = asciiLower(canonical.getLanguage());
  _script = title(canonical.getScript());
  _country = asciiUpper(canonical.getCountry());
}

std::optional<Locale> Locale::parse(std::string_view text) {
  // POSIX decorations: "en_US.UTF-8", "sr_RS@latin".
  text = text.substr(0, std::min(text.find('.'), text.find('@')));
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t cut = text.find_first_of("-_");
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  if (!isLanguageSubtag(parts[0])) return std::nullopt;
  std::string_view script;
  std::string_view country;
  std::size_t next = 1;
  if (next < parts.size() && isScriptSubtag(parts[next])) script = parts[next++];
  if (next < parts.size() && isCountrySubtag(parts[next])) country = parts[next++];
  for (; next < parts.size(); ++next) {
    if (!isOtherSubtag(parts[next])) return std::nullopt;
  }
  return Locale(parts[0], script, country);
}

std::string Locale::toLanguageTag() const { return joined(_language, _script, _country, '-'); }
std::string Locale::toString() const { return joined(_language, _script, _country, '_'); }

std::string canonicalLanguageCode(std::string_view language) { return Locale(language).language(); }

}  // namespace korvel::toolkit::l10n
