#include "windows/host/entry/wide_to_utf8.h"

#include "platform/win/text/utf_conversion.h"

namespace korvel::runner {

std::string WideToUtf8(std::u16string_view wide) { return platform::win::strictUtf8FromUtf16(wide); }

}  // namespace korvel::runner
