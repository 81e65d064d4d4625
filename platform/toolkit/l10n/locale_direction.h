#pragma once

#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::l10n {

using ui::TextDirection;

// The reading direction of a locale's texts, from ICU's data for the locale's script (the
// given one, else the language's usual one): right to left for Arabic, Hebrew, Persian,
// Urdu, Pashto, Yiddish and other Arabic- or Hebrew-script locales ("az_Arab" too), left
// to right otherwise, and for an empty locale.
TextDirection textDirectionOf(const Locale& locale);

}  // namespace korvel::toolkit::l10n
