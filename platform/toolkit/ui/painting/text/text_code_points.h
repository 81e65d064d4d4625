#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel::toolkit::ui {

// The text split into one string per Unicode code point, in order. A character outside the
// basic plane (a surrogate pair in UTF-16, four bytes in UTF-8) stays one piece; a malformed
// UTF-8 sequence becomes one U+FFFD piece. Used to set text letter by letter.
// (UTF-16 lengths, the unit of TextPosition offsets, are lib/text's utf16Length.)
std::vector<std::string> splitCodePoints(std::string_view utf8);

}  // namespace korvel::toolkit::ui
