#include "native/draxo/sshcarrier/ports/port_checks.h"

#include "native/draxo/core/wire/code.h"

namespace korvel::core::ports {

runtime::Error verifyCarrierPorts(int slots, int endpointCount, const EndpointConfigFunc& endpointConfig) {
  for (int endpoint = 0; endpoint < endpointCount; ++endpoint) {
    for (int slot = 0; slot < slots; ++slot) {
      const draxo::SSHConfig cfg = endpointConfig(endpoint, slot);
      const bool valid = draxo::carrierPortAllowed(cfg.Address) &&
                         (cfg.AlternateAddress.empty() || draxo::sameCarrierPortPair(cfg.Address, cfg.AlternateAddress));
      if (!valid) {
        const runtime::Error denied = draxo::PolicyDenied.err();
        return runtime::Error::wrapping(denied, denied.message() + ": DRAXO carrier port is invalid");
      }
    }
  }
  return {};
}

}  // namespace korvel::core::ports
