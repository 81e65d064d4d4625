#pragma once

// A text without white space at its ends, in ASCII lower case: the form in which keys,
// codes, names and settings are compared. Each white-space set of trim.h has its function,
// so a call site still says which one it means.
//
//   trimmedAsciiLower(" HTTPS\r\n") == "https"
//   unicodeTrimmedAsciiLower("\xC2\xA0[Peer] ") == "[peer]"

#include <string>
#include <string_view>

namespace korvel::text {

// asciiLower(trim(text)): ASCII white space.
std::string trimmedAsciiLower(std::string_view text);
// asciiLower(trimUnicodeSpace(text)): Unicode white space and byte-order marks.
std::string unicodeTrimmedAsciiLower(std::string_view text);

}  // namespace korvel::text
