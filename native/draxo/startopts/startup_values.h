#pragma once

// The tunnel package's process-wide start-up values: built once when the core is loaded,
// read-only afterwards (the registry and the pool among them have locks of their own).
//
//   installStartupValues({.splitProtectedNetworks = {"192.0.2.10/32", ...}});  // at load
//   if (startupValues().isLocalAddress(address)) ...
//
// The address-family cache and the learned-network table of the hybrid mode belong to the
// carrier pools and live there.

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/ip_prefix.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "native/draxo/startopts/copy_buffer_pool.h"
#include "native/draxo/startopts/pending_starts.h"

namespace korvel::core::startopts {

// "^[a-z][a-z0-9_]{0,31}$": the name of a granted feature.
const std::regex& featureToken();
// "^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$": one label of a local DNS domain.
const std::regex& localDNSLabel();
bool validFeatureToken(std::string_view name);
bool validLocalDNSLabel(std::string_view label);

// What the deployment supplies beside its protected backend domains.
struct StartupConfig {
  // The backend's own addresses, IPv4 host prefixes ("192.0.2.10/32"); flows to them never
  // go direct through split tunnelling.
  std::vector<std::string> splitProtectedNetworks;
};

struct StartupValues {
  // "10.in-addr.arpa", "168.192.in-addr.arpa", "254.169.in-addr.arpa", then
  // "16.172.in-addr.arpa" to "31.172.in-addr.arpa".
  std::vector<std::string> localReverseZones;
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16.
  std::vector<netstack::IpPrefix> localPrefixes;
  // 10.203.0.0/24: the tunnel's own addresses.
  netstack::IpPrefix tunnelPrefix;
  std::vector<netstack::IpPrefix> splitProtectedNetworks;
  // Tunnel starts in progress, by start number.
  std::shared_ptr<PendingStarts> pendingStarts;
  // The relays' copy buffers.
  std::shared_ptr<CopyBufferPool> copyBuffers;

  // Inside a local prefix or the tunnel prefix.
  bool isLocalAddress(const netstack::IpAddress& address) const;
  // Inside one of the protected backend networks.
  bool isSplitProtectedAddress(const netstack::IpAddress& address) const;
};

// The values for this configuration. Errors (invalid argument): a protected network that is
// not an IPv4 host prefix, quoted in the text.
runtime::Result<std::shared_ptr<const StartupValues>> buildStartupValues(const StartupConfig& config);

// Builds and installs the process's values, once, before the first start. Errors: the build's,
// or "startup values already installed".
runtime::Error installStartupValues(const StartupConfig& config);

// The installed values; when none were installed, the values of an empty configuration
// (no protected networks), installed at this first use.
const StartupValues& startupValues();

}  // namespace korvel::core::startopts
