#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::core::draxo2 {

// The client's first control message (cCapabilities): the session's features and sizes
// and how many regular carriers it intends to keep.
struct Capabilities {
  std::vector<std::string> Features;
  std::uint32_t MaxChunk = 0;
  std::uint32_t MaxDatagram = 0;
  std::uint32_t Carriers = 0;

  // Compact JSON, keys in wire order.
  std::string marshalJSON() const;
};

}  // namespace korvel::core::draxo2
