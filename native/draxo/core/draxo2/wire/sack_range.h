#pragma once

#include <cstdint>

namespace korvel::core::draxo2 {

// Chunk sequences [start, end) that a receiver holds above its cumulative point.
struct sackRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const sackRange&, const sackRange&) = default;
};

}  // namespace korvel::core::draxo2
