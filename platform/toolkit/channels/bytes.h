#pragma once

#include <cstdint>
#include <vector>

namespace korvel::toolkit::channels {

// A channel message on the wire, and the value type of a byte list.
using Bytes = std::vector<std::uint8_t>;

}  // namespace korvel::toolkit::channels
