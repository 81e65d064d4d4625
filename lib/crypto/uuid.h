#pragma once

#include <string>
#include <string_view>

#include "lib/crypto/random_source.h"

namespace korvel::crypto {

// A random (version 4) UUID in the canonical lower-case 8-4-4-4-12 form, e.g.
// "1b4e28ba-2fa1-41d2-883f-0016d3cca427": 122 random bits, the version nibble 4 and the
// variant bits 10.
std::string uuidV4(RandomSource& random = defaultRandomSource());

// True for the 8-4-4-4-12 form of hexadecimal digits (either case) with '-' between the
// groups and nothing around it (no braces, no "urn:uuid:", no spaces); any version.
bool isUuidText(std::string_view text);

// isUuidText and, in addition, version 4 with the variant bits 10 (third group starting
// with '4', fourth group starting with one of 8, 9, a, b).
bool isUuidV4Text(std::string_view text);

// A UUID as the standard defines them: the nil UUID, the all-ones UUID, or isUuidText with
// a version digit 0 to 8 (third group's first digit) and the variant bits 10 (fourth group
// starting with 8, 9, a or b, either case).
bool isStandardUuidText(std::string_view text);

}  // namespace korvel::crypto
