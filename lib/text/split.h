#pragma once

// A text cut at every occurrence of one character: the pieces between them, in order, empty
// ones included, so n separators always give n + 1 pieces.
//
//   split("a b  c", ' ') == {"a", "b", "", "c"};   split("", '\n') == {""}

#include <string_view>
#include <vector>

namespace korvel::text {

std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace korvel::text
