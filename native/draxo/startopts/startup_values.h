#pragma once

// The tunnel package's process-wide start-up values: built once, at their first use when
// the core is loaded, read-only afterwards (the registry and the pool among them have locks
// of their own).
//
//   for (const std::string& zone : startupValues().localReverseZones) ...
//
// Which addresses count as the local network is localnet's rule (isLocalAddress), over the
// prefixes held here. The backend addresses no block rule refuses are no start-up value:
// every start brings them in its start options ("protected_addresses"). The address-family
// cache and the learned-network table of the hybrid mode belong to the carrier pools and
// live there.

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/netstack/ip/ip_prefix.h"
#include "native/draxo/startopts/copy_buffer_pool.h"
#include "native/draxo/startopts/pending_starts.h"

namespace korvel::core::startopts {

// "^[a-z][a-z0-9_]{0,31}$": the name of a granted feature.
const std::regex& featureToken();
// "^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$": one label of a local DNS domain.
const std::regex& localDNSLabel();
bool validFeatureToken(std::string_view name);
bool validLocalDNSLabel(std::string_view label);

struct StartupValues {
  // "10.in-addr.arpa", "168.192.in-addr.arpa", "254.169.in-addr.arpa", then
  // "16.172.in-addr.arpa" to "31.172.in-addr.arpa".
  std::vector<std::string> localReverseZones;
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16.
  std::vector<netstack::IpPrefix> localPrefixes;
  // 10.203.0.0/24: the tunnel's own addresses.
  netstack::IpPrefix tunnelPrefix;
  // Tunnel starts in progress, by start number.
  std::shared_ptr<PendingStarts> pendingStarts;
  // The relays' copy buffers.
  std::shared_ptr<CopyBufferPool> copyBuffers;
};

// A fresh set of the values.
std::shared_ptr<const StartupValues> buildStartupValues();

// The process's values, built at the first call.
const StartupValues& startupValues();

}  // namespace korvel::core::startopts
