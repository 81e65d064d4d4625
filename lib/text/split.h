#pragma once

// A text cut at every occurrence of one character: the pieces between them, in order, empty
// ones included, so n separators always give n + 1 pieces.
//
//   split("a b  c", ' ') == {"a", "b", "", "c"};   split("", '\n') == {""}
//
// The first word of a text: the run of characters up to the first ASCII white space, after
// the white space the text starts with (trim's set); empty for a blank text.
//
//   firstWord("  remote h.test 1194") == "remote";   firstWord(" \t") == ""

#include <string_view>
#include <vector>

namespace korvel::text {

std::vector<std::string_view> split(std::string_view text, char separator);

std::string_view firstWord(std::string_view text);

}  // namespace korvel::text
