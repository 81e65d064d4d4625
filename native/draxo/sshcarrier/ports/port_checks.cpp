#include "native/draxo/sshcarrier/ports/port_checks.h"

#include "lib/runtime/conn_address.h"
#include "native/draxo/core/wire/code.h"

#include <string>

namespace korvel::core::ports {

bool carrierPortAllowed(std::string_view address) {
  const auto split = runtime::splitHostPort(address);
  if (!split) return false;
  const auto port = runtime::parsePort(split->port);
  return port && *port != 0 && std::to_string(*port) == split->port;
}

bool sameCarrierPortPair(std::string_view primary, std::string_view alternate) {
  if (!carrierPortAllowed(primary) || !carrierPortAllowed(alternate)) return false;
  return runtime::splitHostPort(primary)->port == runtime::splitHostPort(alternate)->port;
}

runtime::Error verifyCarrierPorts(int slots, int endpointCount, const EndpointConfigFunc& endpointConfig) {
  for (int endpoint = 0; endpoint < endpointCount; ++endpoint) {
    for (int slot = 0; slot < slots; ++slot) {
      const draxo::SSHConfig cfg = endpointConfig(endpoint, slot);
      const bool valid = carrierPortAllowed(cfg.Address) &&
                         (cfg.AlternateAddress.empty() || sameCarrierPortPair(cfg.Address, cfg.AlternateAddress));
      if (!valid) {
        const runtime::Error denied = draxo::PolicyDenied.err();
        return runtime::Error::wrapping(denied, denied.message() + ": DRAXO carrier port is invalid");
      }
    }
  }
  return {};
}

}  // namespace korvel::core::ports
