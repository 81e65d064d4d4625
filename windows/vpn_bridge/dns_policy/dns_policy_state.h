#pragma once

// DnsPolicyState: what the tunnel DNS policy installed and its undo must find: the dynamic
// filtering session that holds the DNS filters, and whether the tunnel adapter was given
// DNS suffixes. The bridge keeps one and touches it only under `engineLock`.
//
//   DnsPolicyState dns;
//   ApplyDraxoDnsPolicy(ports, dns, tunnelLuid);   // dns.dnsFilterSession now open
//   CloseDnsFilterSession(wfp, dns);                // its filters go with it

#include <cstdint>

#include "platform/win/wfp/wfp_port.h"

namespace korvel::runner::dns_policy {

struct DnsPolicyState {
  // The session of the DNS filters; none when closed. Being dynamic, its filters exist
  // exactly while it is open: they are never removed one by one.
  platform::win::WfpEngine dnsFilterSession;
  // True once the adapter was asked to take suffixes (whatever the answer), so the stop
  // clears them.
  bool adapterSuffixesSet = false;
};

// Closes an open DNS filter session and forgets it only when the close succeeded, so a
// session whose close failed is still known (and still in force). 0 when none is open.
std::uint32_t CloseDnsFilterSession(platform::win::WfpPort& wfp, DnsPolicyState& state);

}  // namespace korvel::runner::dns_policy
