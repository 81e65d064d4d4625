#pragma once

// Unicode case mapping of whole texts, independent of any language's special rules (the root
// locale): for comparing names and labels written in any script.
//
//   lowerCased("МОСКВА-1") == "москва-1"

#include <string>
#include <string_view>

namespace korvel::toolkit::l10n {

// The UTF-8 text in lower case; ill-formed bytes become U+FFFD.
std::string lowerCased(std::string_view text);

}  // namespace korvel::toolkit::l10n
