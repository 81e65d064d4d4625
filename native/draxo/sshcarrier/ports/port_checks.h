#pragma once

// The port checks of a carrier plan, made before anything is dialled (the checks of one
// address pair are in settings/ssh_carrier_ports).

#include "lib/runtime/error.h"
#include "native/draxo/sshcarrier/settings/ssh_carrier_ports.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <functional>

namespace korvel::core::ports {

// The SSH settings of one endpoint for one carrier slot.
using EndpointConfigFunc = std::function<draxo::SSHConfig(int endpoint, int slot)>;

// Checks every endpoint for every slot 0..slots-1: the address's port is allowed and an
// alternate address, when there is one, uses the same port. The first bad pair fails with
// the terminal policy-denied code: "draxo error 4: DRAXO carrier port is invalid".
runtime::Error verifyCarrierPorts(int slots, int endpointCount, const EndpointConfigFunc& endpointConfig);

}  // namespace korvel::core::ports
