#include "native/draxo/core/draxo2/handshake/bounds.h"

#include <string>

#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

runtime::Error outside(std::string_view record, std::string_view key, std::uint64_t value, std::uint64_t low,
                       std::uint64_t high) {
  if (value >= low && value <= high) return {};
  return protocolErrorWith(std::string(record) + " " + std::string(key) + " " + std::to_string(value) + " outside " +
                           std::to_string(low) + " to " + std::to_string(high));
}

}  // namespace korvel::core::draxo2
