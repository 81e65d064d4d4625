#include "lib/text/trimmed_lower.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::text {

std::string trimmedAsciiLower(std::string_view text) { return asciiLower(trim(text)); }

std::string unicodeTrimmedAsciiLower(std::string_view text) { return asciiLower(trimUnicodeSpace(text)); }

}  // namespace korvel::text
