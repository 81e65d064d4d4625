#pragma once

// Text routines of the test drive's wire records.
//
//   nopayTimeString(t) == "2026-03-05T07:09:02.045Z"
//   nopayClipBytes("Windows 11 Pro ...", 32)     // at most 32 UTF-8 bytes, no split character

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/time/clock.h"

namespace korvel::app {

// UTC, always with three millisecond digits and "Z"; finer parts are dropped.
std::string nopayTimeString(time::WallTime t);

// The text when its UTF-8 form has at most `maxBytes` bytes; else its longest prefix within
// that many bytes that does not end inside a character.
std::string nopayClipBytes(std::string_view text, std::size_t maxBytes);

}  // namespace korvel::app
