#pragma once

#include <array>
#include <cstdint>

namespace korvel::core::draxo2 {

// The duplicate suppression window of a datagram receiver: one bit per sequence number for
// the 1024 numbers up to the highest one seen. Sequence numbers are compared as serial
// numbers (a number up to 2^31 − 1 ahead of the highest counts as newer), so an
// association keeps working when its 32-bit sequence wraps past 2^32 datagrams. Sequence
// n lives in word (n / 64) mod 16, bit n mod 64; 2^32 is a multiple of 1024, so a number
// keeps its place across the wrap.
struct dedupWin {
  static constexpr std::uint32_t span = 1024;    // numbers the window remembers
  static constexpr std::uint32_t tooOld = 960;   // this far behind the highest is treated as seen

  std::uint32_t max = 0;  // highest sequence seen
  std::array<std::uint64_t, 16> bits{};
  bool init = false;  // false until the first datagram

  // True when n was seen before or is too old to tell; otherwise records it. The caller
  // holds the association's lock.
  bool seen(std::uint32_t n);
};

}  // namespace korvel::core::draxo2
