#pragma once

// Bytes read from a control client as text: every ill-formed UTF-8 sequence (its longest
// prefix that could have begun a valid one, or a single stray byte) becomes U+FFFD.

#include <string>
#include <string_view>

namespace korvel::app {

std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace korvel::app
