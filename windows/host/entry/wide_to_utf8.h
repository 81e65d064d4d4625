#pragma once

// WideToUtf8: the runner's strict conversion from UTF-16; an empty text and a text that is
// not valid UTF-16 (an unpaired surrogate) give an empty text.

#include <string>
#include <string_view>

namespace korvel::runner {

std::string WideToUtf8(std::u16string_view wide);

}  // namespace korvel::runner
