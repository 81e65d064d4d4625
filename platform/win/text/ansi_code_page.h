#pragma once

// The system's ANSI code page, as the "A" forms of the Windows calls use it: Windows-1252
// here. Texts the runner keeps in that code page (an adapter alias recorded in the
// registry) pass through these two conversions.
//
//   utf8FromAnsi("Ethernet \xE9") == "Ethernet \xC3\xA9";
//   ansiFromUtf8("Ethernet \xC3\xA9") == "Ethernet \xE9";   ansiFromUtf8("\xE2\x98\x83") == "?"

#include <string>
#include <string_view>

namespace korvel::platform::win {

// Every byte converts; the five bytes the code page leaves undefined keep their C1 code point.
std::string utf8FromAnsi(std::string_view ansi);
// A character the code page lacks, or an ill-formed UTF-8 subpart, becomes "?", as the
// system's default character.
std::string ansiFromUtf8(std::string_view utf8);

}  // namespace korvel::platform::win
