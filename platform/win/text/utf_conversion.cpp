#include "platform/win/text/utf_conversion.h"

#include "lib/text/utf16.h"

namespace korvel::platform::win {

std::u16string strictUtf16FromUtf8(std::string_view utf8) {
  return text::utf16FromUtf8(utf8).value_or(std::u16string());
}

std::string strictUtf8FromUtf16(std::u16string_view utf16) {
  return text::utf8FromUtf16(utf16).value_or(std::string());
}

}  // namespace korvel::platform::win
