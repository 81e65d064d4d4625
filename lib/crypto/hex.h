#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"

namespace korvel::crypto {

// Lower-case hexadecimal, two digits per byte.
std::string hexEncode(ByteView bytes);

// Accepts upper- and lower-case digits (mixed too). Answers std::nullopt for an odd number
// of digits or any character that is not a hexadecimal digit (spaces and separators
// included); the empty text decodes to no bytes.
std::optional<Bytes> hexDecode(std::string_view text);

// Exactly `digits` lower-case hexadecimal digits (ids, tickets and digests in their
// canonical form).
bool isLowerHex(std::string_view text, std::size_t digits);

}  // namespace korvel::crypto
