#pragma once

// The networks of the service's backend, which no block rule refuses: the host prefixes of
// the backend addresses the app talks to. The app hands them to every start in its start
// options ("protected_addresses"); the start puts them here, and they hold for every split
// dialer from then on, until the next start brings its own.
//
//   setSplitProtectedNetworks(startopts::protectedAddressesOption(features));  // each start
//   splitProtectedNetwork(*netstack::IpAddress::parse("203.0.113.80"));        // when listed

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/ip_prefix.h"

#include <vector>

namespace korvel::core::split {

// The backend's networks from now on; empty: none.
void setSplitProtectedNetworks(std::vector<netstack::IpPrefix> networks);
std::vector<netstack::IpPrefix> splitProtectedNetworks();

// The address (IPv4-mapped taken as IPv4) lies in one of the backend's networks.
bool splitProtectedNetwork(const netstack::IpAddress& address);

}  // namespace korvel::core::split
