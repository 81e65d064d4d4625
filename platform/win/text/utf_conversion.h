#pragma once

// Strict conversions between UTF-8 and UTF-16 as the runner's Windows calls make them, with
// invalid-character checking on: any ill-formed input (invalid UTF-8, an unpaired surrogate)
// gives an empty text rather than a text with replacement characters, so a damaged argument
// or path can never turn into a different, valid one. The conversion itself is lib/text's
// (utf16.h); this is the Windows calls' form of its answer.
//
//   strictUtf16FromUtf8("a\xC3\xA9") == u"a\u00E9";   strictUtf16FromUtf8("\xFF") == u"";
//   strictUtf8FromUtf16(u"\xD800") == "";

#include <string>
#include <string_view>

namespace korvel::platform::win {

std::u16string strictUtf16FromUtf8(std::string_view utf8);
std::string strictUtf8FromUtf16(std::u16string_view utf16);

}  // namespace korvel::platform::win
