#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel::netstack::tcp {

// One SACK block: the bytes [start, end) that the receiver holds above its cumulative ACK.
struct SackBlock {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const SackBlock&) const = default;
};

struct Timestamps {
  std::uint32_t value = 0;
  std::uint32_t echo = 0;
  bool operator==(const Timestamps&) const = default;
};

// The TCP options this stack reads and writes. Unknown options are skipped by length.
struct TcpOptions {
  std::optional<std::uint16_t> mss;
  // Shift count; values above 14 are read as 14.
  std::optional<std::uint8_t> windowScale;
  bool sackPermitted = false;
  std::optional<Timestamps> timestamps;
  // At most four blocks fit in the option space.
  std::vector<SackBlock> sack;

  bool operator==(const TcpOptions&) const = default;
};

inline constexpr std::uint8_t kMaxWindowScale = 14;
inline constexpr std::size_t kMaxOptionBytes = 40;

// Reads the option bytes of a header. A malformed option (a length below 2 or running past
// the end) ends the walk; what was read before it stands.
TcpOptions parseOptions(std::span<const std::byte> bytes);

// Appends the options, padded with NOPs/EOL to a multiple of 4 bytes and cut to the 40 bytes
// a header can hold (SACK blocks are dropped first).
void appendOptions(std::vector<std::byte>& out, const TcpOptions& options);
// The padded length appendOptions would write.
std::size_t optionsLength(const TcpOptions& options);

}  // namespace korvel::netstack::tcp
