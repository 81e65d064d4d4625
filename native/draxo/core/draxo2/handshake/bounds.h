#pragma once

// The bounds the hello and the settings share, and the check that names a member out of
// them.

#include <cstdint>
#include <string_view>

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

// The upper bounds of chunk data and datagram payload are the frame layer's MaxChunk and
// MaxDatagram, those of max_flows legacyMaxFlows (hello) and maxWireFlows (settings).
inline constexpr std::uint32_t kLeastChunk = 1024;
inline constexpr std::uint32_t kLeastDatagram = 1200;
inline constexpr std::uint32_t kLeastWindow = 65536;
inline constexpr std::uint32_t kMostWindow = 67108864;
inline constexpr std::uint32_t kMaxCarrierSeq = 1048576;

// ErrProtocol "draxo2: protocol violation: settings max_chunk 100 outside 1024 to 16384",
// or no error when `value` lies within [low, high].
runtime::Error outside(std::string_view record, std::string_view key, std::uint64_t value, std::uint64_t low,
                       std::uint64_t high);

}  // namespace korvel::core::draxo2
