#include "native/draxo/sshcarrier/settings/ssh_carrier_ports.h"

#include "lib/runtime/conn_address.h"

#include <string>

namespace korvel::core::draxo {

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

}  // namespace korvel::core::draxo
