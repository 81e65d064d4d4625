#pragma once

#include <cstdint>

namespace korvel::netstack::tcp {

// Sequence numbers are 32-bit counters that wrap; two of them compare by their signed
// distance, which is right as long as they are less than 2^31 apart (windows are far
// smaller).
namespace seq {

inline std::int32_t diff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }
inline bool lt(std::uint32_t a, std::uint32_t b) { return diff(a, b) < 0; }
inline bool le(std::uint32_t a, std::uint32_t b) { return diff(a, b) <= 0; }
inline bool gt(std::uint32_t a, std::uint32_t b) { return diff(a, b) > 0; }
inline bool ge(std::uint32_t a, std::uint32_t b) { return diff(a, b) >= 0; }
inline std::uint32_t max(std::uint32_t a, std::uint32_t b) { return gt(a, b) ? a : b; }
inline std::uint32_t min(std::uint32_t a, std::uint32_t b) { return lt(a, b) ? a : b; }
// start <= x < start + size, across the wrap.
inline bool inWindow(std::uint32_t x, std::uint32_t start, std::uint32_t size) {
  return x - start < size;
}

}  // namespace seq

}  // namespace korvel::netstack::tcp
