/*
 * Passes the text straight to the platform's strict UTF-8 converter, adding nothing.
 */
#include "windows/host/window/utf16_from_utf8.h"

#include "platform/win/text/utf_conversion.h"

namespace korvel::runner {

std::u16string Utf16FromUtf8(std::string_view utf8) { return platform::win::strictUtf16FromUtf8(utf8); }

}  // namespace korvel::runner
