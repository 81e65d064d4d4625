#pragma once

// Utf16FromUtf8: the runner's strict conversion to UTF-16; an empty text and a text that is
// not valid UTF-8 both give an empty text. The VPN channel and the export channel convert
// paths and arguments with it, so damaged input never becomes a different, valid name.

#include <string>
#include <string_view>

namespace korvel::runner {

std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace korvel::runner
