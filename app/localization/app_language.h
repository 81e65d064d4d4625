#pragma once

// AppLanguage: one of the twelve languages the app's interface is offered in: its
// lower-case two-letter code, its name written in itself, and the upper-case country code
// whose flag stands for it.
//
//   AppLanguage::all()            // the twelve, in the app's order (English first)
//   AppLanguage::alphabetical()   // by native name, as the language page lists them
//   AppLanguage::supportedLocales()   // language-only locales, for the localisation facility

#include <string>
#include <vector>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

struct AppLanguage {
  std::string code;
  std::string nativeName;
  std::string flagCountry;

  // The language as a locale: the code, no script, no country.
  toolkit::l10n::Locale locale() const { return toolkit::l10n::Locale(code); }

  // The fixed list, in its order (searches and mappings over it keep that order).
  static const std::vector<AppLanguage>& all();
  // The locale of every entry, in list order; made once.
  static const std::vector<toolkit::l10n::Locale>& supportedLocales();
  // The list sorted by the lower-cased native name, compared by UTF-16 code unit (no
  // collation): Latin names first, then Cyrillic, Arabic script and Chinese; made once.
  static const std::vector<AppLanguage>& alphabetical();
  // The entry of a code, compared as written; null for a code not in the list.
  static const AppLanguage* find(std::string_view code);
};

}  // namespace korvel::app
