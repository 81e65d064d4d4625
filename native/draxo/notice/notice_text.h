#pragma once

// The shapes of the texts a block notice accepts: the identity selectors the app hands in
// (lower-case hexadecimal of a fixed length, the service id as a canonical decimal) and the
// texts the notice shows.
//
//   isLowerHex("0f3a", 4) == true;   isLowerHex("0F3A", 4) == false
//   isCanonicalServiceId("42") == true;   isCanonicalServiceId("042") == false
//   isNoticeText("Blocked\nby rule", 512, LineFeeds::Allowed) == true

#include <cstddef>
#include <string_view>

#include "lib/crypto/hex.h"

namespace korvel::core::notice {

// Exactly `length` characters, each 0-9 or a-f.
using crypto::isLowerHex;

// A positive number that fits in 64 bits (unsigned), written with decimal digits only and
// without a leading zero.
bool isCanonicalServiceId(std::string_view text);

enum class LineFeeds { Refused, Allowed };

// Not empty, at most `maxBytes` bytes of valid UTF-8, no control character (a line feed
// only where allowed) and no format character (general category Cf: zero-width joiners,
// direction marks and overrides, soft hyphens), which could hide or reorder what is shown.
bool isNoticeText(std::string_view text, std::size_t maxBytes, LineFeeds lineFeeds);

}  // namespace korvel::core::notice
