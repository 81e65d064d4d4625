#pragma once

// The plural texts of the checkout: the key, a dot and the plural form of the count, with
// the argument "count" in decimal. The form is "one" for 1; in Arabic "zero" for 0 and "two"
// for 2; otherwise the count's CLDR category in the current locale ("one", "few", "many",
// "other"; outside Arabic the categories zero and two read as "other"). A language whose
// translations lack that form (Chinese and Indonesian have only "other") gets the text of its
// own CLDR category, then its "other", before the fallback language is asked.
//
//   pluralLabel(texts, "recurring_slots", 3)   // "recurring_slots.few" in Russian

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The plural form's name for `count` in the language of `texts`.
std::string pluralFormName(const toolkit::l10n::Localizations& texts, std::int64_t count);

std::string pluralLabel(const toolkit::l10n::Localizations& texts, std::string_view key, std::int64_t count);

// The shared-capacity texts of the sheet and the hint.
inline std::string sharedCapacityPlural(const toolkit::l10n::Localizations& texts, std::string_view key,
                                        std::int64_t count) {
  return pluralLabel(texts, key, count);
}

}  // namespace korvel::app
