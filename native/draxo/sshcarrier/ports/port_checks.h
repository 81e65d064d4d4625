#pragma once

// The port checks of a carrier plan, made before anything is dialled.

#include "lib/runtime/error.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <functional>
#include <string_view>

namespace korvel::core::ports {

// The address splits into host and port, and the port is a canonical decimal 1..65535.
bool carrierPortAllowed(std::string_view address);
// The alternate address's port is allowed and equals the primary address's.
bool sameCarrierPortPair(std::string_view primary, std::string_view alternate);

// The SSH settings of one endpoint for one carrier slot.
using EndpointConfigFunc = std::function<draxo::SSHConfig(int endpoint, int slot)>;

// Checks every endpoint for every slot 0..slots-1: the address's port is allowed and an
// alternate address, when there is one, uses the same port. The first bad pair fails with
// the terminal policy-denied code: "draxo error 4: DRAXO carrier port is invalid".
runtime::Error verifyCarrierPorts(int slots, int endpointCount, const EndpointConfigFunc& endpointConfig);

}  // namespace korvel::core::ports
