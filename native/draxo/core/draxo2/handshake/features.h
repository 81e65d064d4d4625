#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::draxo2 {

// One feature name: 1 to 32 bytes of "a" to "z", "0" to "9" and "-".
bool validToken(std::string_view s);

// A present list (absent or null fails; empty passes) of at most 16 valid, distinct names.
bool validFeatureList(const std::optional<std::vector<std::string>>& a);

// Exactly 32 lower-case hexadecimal digits: 16 bytes in their canonical text.
bool validHexID(std::string_view s);

// The most flows a hello accepts: its max_flows, or more when a feature "flows-N" with N
// from 4097 to 8192 in its shortest decimal form asks for it (the largest such N). Other
// "flows-" features are ignored.
std::uint32_t flowsWanted(std::uint32_t field, const std::optional<std::vector<std::string>>& features);

}  // namespace korvel::core::draxo2
