#pragma once

// Pieces of target text both validators read the same way: prefix lengths and domain labels.

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::app::target_text {

// An optional "+" or "-" and decimal digits, nothing else; none otherwise. Magnitudes far past
// any prefix length are capped (they stay out of range).
std::optional<std::int64_t> signedDecimal(std::string_view text);

// 1 to 63 of a-z, 0-9 and "-", neither first nor last a hyphen (lower-case text).
bool isDomainLabel(std::string_view label);

}  // namespace korvel::app::target_text
