#include "native/draxo/core/draxo2/client/family_addresses.h"

#include "lib/runtime/conn_address.h"

#include <optional>

namespace korvel::core::draxo2 {

FamilyAddressPair FamilyAddresses(const draxo::SSHConfig& cfg) {
  FamilyAddressPair out;
  for (const std::string* address : {&cfg.Address, &cfg.AlternateAddress}) {
    if (address->empty()) continue;
    const std::optional<runtime::HostPort> split = runtime::splitHostPort(*address);
    if (!split) continue;
    const std::optional<asio::ip::address> literal = runtime::parseIpLiteral(split->host);
    if (literal && runtime::inFamily(*literal, runtime::IpFamily::v6)) {
      out.V6 = *address;
    } else {
      out.V4 = *address;
    }
  }
  return out;
}

}  // namespace korvel::core::draxo2
