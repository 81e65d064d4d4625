#pragma once

#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <string>

namespace korvel::core::draxo2 {

// A node's carrier addresses by family, each the whole "host:port" text, empty when the
// node has none in that family.
struct FamilyAddressPair {
  std::string V4;
  std::string V6;
};

// Sorts the configuration's Address, then its AlternateAddress, into the two families. An
// empty address and one that does not split into host and port are skipped. An IPv6
// literal is the IPv6 address unless it is IPv4-mapped; an IPv4 literal, a mapped one or
// a host name is the IPv4 address. A later address replaces an earlier one of its family.
FamilyAddressPair FamilyAddresses(const draxo::SSHConfig& cfg);

}  // namespace korvel::core::draxo2
