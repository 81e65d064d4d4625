/*
 * Answers lookups from the current language's texts, then from the fallback's, then with the key,
 * and passes the chosen text to formatMessage. A miss in the current language goes to the hook
 * before the result is built. Plural lookups first turn the count into a category, using the rules
 * of the language being searched.
 */
#include "platform/toolkit/l10n/localizations.h"

#include <charconv>
#include <cmath>

namespace korvel::toolkit::l10n {

// The later initializers read the members _locale and _fallbackLocale, because the parameters have
// been moved from. This relies on both being declared before the members computed from them.
Localizations::Localizations(Locale locale, Translations texts, Locale fallbackLocale, Translations fallbackTexts,
                             MissingKeyHook onMissingKey)
    : _locale(std::move(locale)),
      _direction(textDirectionOf(_locale)),
      _texts(std::move(texts)),
      _rules(PluralRules::forLocale(_locale)),
      _fallbackLocale(std::move(fallbackLocale)),
      _fallbackTexts(std::move(fallbackTexts)),
      _fallbackRules(PluralRules::forLocale(_fallbackLocale)),
      _onMissingKey(std::move(onMissingKey)) {}

Localizations Localizations::empty(Locale locale) {
  Locale fallback = locale;
  return Localizations(std::move(locale), Translations(), std::move(fallback), Translations());
}

std::string Localizations::tr(std::string_view key, const Args& args) const {
  if (const std::string* text = _texts.find(key)) return formatMessage(*text, args);
  const std::string* fallback = _fallbackTexts.find(key);
  reportMissing(key, fallback != nullptr);
  return fallback != nullptr ? formatMessage(*fallback, args) : std::string(key);
}

std::string Localizations::plural(std::string_view key, double count, const Args& args) const {
  const std::string* text = findPlural(_texts, _rules, key, count);
  if (text == nullptr) {
    // The fallback searches with its own rules: for a count of 3 missing in Russian, the Russian
    // lookup tried "few", while the English one asks for "other".
    text = findPlural(_fallbackTexts, _fallbackRules, key, count);
    reportMissing(key, text != nullptr);
    if (text == nullptr) return std::string(key);
  }
  // A caller's own "count", perhaps already formatted, wins; args is copied only when the number
  // has to be added.
  if (args.has("count")) return formatMessage(*text, args);
  Args withCount = args;
  withCount.set("count", formatCount(count));
  return formatMessage(*text, withCount);
}

const std::string* Localizations::findPlural(const Translations& texts, const PluralRules& rules,
                                             std::string_view key, double count) {
  const std::string base(key);
  if (const std::string* form = texts.find(base + "." + std::string(pluralCategoryName(rules.select(count))))) {
    return form;
  }
  if (const std::string* other = texts.find(base + ".other")) return other;
  return texts.find(base);
}

void Localizations::reportMissing(std::string_view key, bool fromFallback) const {
  if (_onMissingKey) _onMissingKey(MissingKey{std::string(key), _locale, fromFallback});
}

std::string formatCount(double count) {
  // Handled before to_chars, which would write "nan" and "inf".
  if (!std::isfinite(count)) return std::isnan(count) ? "NaN" : (count > 0 ? "Infinity" : "-Infinity");
  if (count == 0) count = 0;  // no "-0"
  // to_chars: shortest round-trip digits, and independent of the C locale (which Qt sets
  // from the environment, so printf could write "1,5").
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, count);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

}  // namespace korvel::toolkit::l10n
