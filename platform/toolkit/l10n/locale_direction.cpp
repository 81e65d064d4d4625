/*
 * Asks ICU for the direction of a locale's script, answering an empty locale before ICU is
 * reached.
 */
#include "platform/toolkit/l10n/locale_direction.h"

#include <unicode/uloc.h>

namespace korvel::toolkit::l10n {

TextDirection textDirectionOf(const Locale& locale) {
  if (locale.isEmpty()) return TextDirection::ltr;
  return uloc_isRightToLeft(locale.toString().c_str()) ? TextDirection::rtl : TextDirection::ltr;
}

}  // namespace korvel::toolkit::l10n
