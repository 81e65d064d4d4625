#pragma once

// The ports a carrier may dial, checked before anything is dialled by the carriers of both
// protocols.

#include <string_view>

namespace korvel::core::draxo {

// The address splits into host and port, and the port is a canonical decimal 1..65535
// (no sign, no leading zero).
bool carrierPortAllowed(std::string_view address);
// Both ports are allowed and the alternate address's port is the primary address's.
bool sameCarrierPortPair(std::string_view primary, std::string_view alternate);

}  // namespace korvel::core::draxo
