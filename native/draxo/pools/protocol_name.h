#pragma once

// The name of the carrier kind that runs a tunnel, as the status shows it.

#include <string>
#include <string_view>

namespace korvel::core::pools {

enum class CarrierKind {
  draxo1,  // protocol-1 pool
  draxo2,  // protocol-2 pool
  hybrid,  // both side by side
};

// "DRAXO/1+2", "DRAXO/2", "DRAXO/1 (<reason>)" when protocol 2 fell back to protocol 1 with
// a recorded reason, else "DRAXO/1".
std::string ProtocolName(CarrierKind kind, std::string_view draxo2Fallback);

}  // namespace korvel::core::pools
