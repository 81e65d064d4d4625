#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::toolkit::l10n {

// A language, with an optional script and country: "en", "pt_BR", "zh_Hant_TW".
//
// Values are kept in canonical form: language lower case, script title case, country upper
// case, and deprecated codes replaced by their current ones through ICU's alias data
// ("iw" -> "he", "in" -> "id", "ji" -> "yi", "jw" -> "jv", "mo" -> "ro"), so two spellings
// of one language compare equal and a device reporting an old code still finds its texts.
class Locale {
 public:
  // Canonicalises its parts as above; an empty language stays empty (see isEmpty()).
  explicit Locale(std::string_view language, std::string_view script = {}, std::string_view country = {});

  // Reads "pt_BR", "pt-BR", "zh-Hans", "zh_Hant_TW", "de-AT", also with the POSIX
  // decorations an environment variable carries ("en_US.UTF-8", "sr_RS@latin"). Subtags
  // after the country (variants, extensions) are ignored. Null for anything else: an
  // empty text, "C", "POSIX", digits, a language longer than three letters.
  static std::optional<Locale> parse(std::string_view text);

  const std::string& language() const { return _language; }
  const std::string& script() const { return _script; }
  const std::string& country() const { return _country; }
  bool isEmpty() const { return _language.empty(); }

  // "pt-BR", "zh-Hant-TW": the form translation files are named by.
  std::string toLanguageTag() const;
  // "pt_BR", "zh_Hant_TW": the form stored in preferences and handed to ICU.
  std::string toString() const;

  // The same language without script and country.
  Locale languageOnly() const { return Locale(_language); }

  friend bool operator==(const Locale&, const Locale&) = default;

 private:
  struct Canonical {};
  Locale(Canonical, std::string language, std::string script, std::string country)
      : _language(std::move(language)), _script(std::move(script)), _country(std::move(country)) {}

  std::string _language;
  std::string _script;
  std::string _country;
};

// The language code of `language` in canonical form: lower case, deprecated codes
// replaced ("IW" -> "he"). Empty for an empty text.
std::string canonicalLanguageCode(std::string_view language);

}  // namespace korvel::toolkit::l10n
