#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::toolkit::ui {

// The text split into one string per Unicode code point, in order. A character outside the
// basic plane (a surrogate pair in UTF-16, four bytes in UTF-8) stays one piece; a malformed
// UTF-8 sequence becomes one U+FFFD piece. Used to set text letter by letter.
std::vector<std::string> splitCodePoints(std::string_view utf8);

// The number of UTF-16 code units of the text: the unit of TextPosition offsets.
std::size_t utf16Length(std::string_view utf8);

}  // namespace korvel::toolkit::ui
