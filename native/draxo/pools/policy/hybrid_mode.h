#pragma once

// The two modes a hybrid tunnel runs in: both protocols side by side, each flow classified
// onto one of them, or protocol 1 alone with protocol 2 only as a fall back.
//
//   log::info(tag, std::string("mode=") + std::string(hybridModeName(mode)));

#include <string_view>

namespace korvel::core::pools {

inline constexpr int modeHybrid = 0;
inline constexpr int modeD1Only = 1;

// "hybrid" or "d1_only"; any other value reads as "hybrid".
constexpr std::string_view hybridModeName(int mode) { return mode == modeD1Only ? "d1_only" : "hybrid"; }

}  // namespace korvel::core::pools
