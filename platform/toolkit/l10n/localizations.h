#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/locale_direction.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/l10n/plural_rules.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::toolkit::l10n {

// A key the current language lacked, reported to the missing-key hook on every lookup
// that missed. `fromFallback` tells whether the fallback language had it; otherwise the
// key itself was shown.
struct MissingKey {
  std::string key;
  Locale locale;
  bool fromFallback = false;
};
using MissingKeyHook = std::function<void(const MissingKey&)>;

// The texts of the language in use, as the widget tree hands them to screens: the
// locale, its reading direction, and lookups by key that fall back per key to the
// fallback language (English) and then to the key itself, so a missing text shows its
// key rather than nothing. Immutable; shared as std::shared_ptr<const Localizations>.
class Localizations {
 public:
  Localizations(Locale locale, Translations texts, Locale fallbackLocale, Translations fallbackTexts,
                MissingKeyHook onMissingKey = {});

  // No texts at all: every lookup answers its key (before any file has loaded).
  static Localizations empty(Locale locale);

  const Locale& locale() const { return _locale; }
  const std::string& languageCode() const { return _locale.language(); }
  TextDirection textDirection() const { return _direction; }
  const Locale& fallbackLocale() const { return _fallbackLocale; }

  // The text of `key` with its arguments filled in: the current language's, else the
  // fallback's, else the key itself (reported through the hook either way).
  std::string tr(std::string_view key, const Args& args = {}) const;

  // The plural text of `key` for `count`: the form "<key>.<category>" for the count's CLDR
  // category in the current language, else "<key>.other", else "<key>" itself when it is a
  // plain text; the same in the fallback language with its own rules; else the key. The
  // argument "count" is the count in decimal digits ("3", "1.5") unless `args` names one.
  std::string plural(std::string_view key, double count, const Args& args = {}) const;

  // The count's category in the current language.
  PluralCategory pluralCategory(double count) const { return _rules.select(count); }

  // The current language's text, without fallback or arguments; null when it has none.
  const std::string* find(std::string_view key) const { return _texts.find(key); }

 private:
  // One language's plural lookup (forms, then "other", then the plain key).
  static const std::string* findPlural(const Translations& texts, const PluralRules& rules, std::string_view key,
                                       double count);
  void reportMissing(std::string_view key, bool fromFallback) const;

  Locale _locale;
  TextDirection _direction;
  Translations _texts;
  PluralRules _rules;
  Locale _fallbackLocale;
  Translations _fallbackTexts;
  PluralRules _fallbackRules;
  MissingKeyHook _onMissingKey;
};

// A count as decimal digits: "3", "-2", "1.5"; integers without a fraction.
std::string formatCount(double count);

}  // namespace korvel::toolkit::l10n
