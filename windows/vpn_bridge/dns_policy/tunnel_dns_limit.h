#pragma once

// Keeping name resolution inside the tunnel: a dynamic filtering session of its own whose
// filters (dns_filter_rules.h) let DNS leave only through the tunnel adapter, other VPNs'
// adapters and loopback, plus the runner's own queries to local resolvers. One session at
// a time; it lives in DnsPolicyState::dnsFilterSession.
//
//   DnsPolicyPorts ports{.wfp = *wfp, .ip = *ip, .identity = *identity, .log = bridgeLog.sink()};
//   if (!ApplyDraxoDnsPolicy(ports, state, tunnelLuid) && state.dnsFilterSession) {
//     // a session with part of the filters could not be closed
//   }
//
// Log line: "WARNING: local network DNS permit not installed (<code>)".

#include "platform/win/identity/identity_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"

namespace korvel::runner::dns_policy {

struct DnsPolicyPorts {
  platform::win::WfpPort& wfp;
  platform::win::IpHelperPort& ip;
  const platform::win::IdentityPort& identity;
  BridgeLogSink log;
};

// Replaces any earlier session with one that limits DNS to `tunnel`. True when the limit is
// in force. False with the earlier session kept when it cannot be closed (its filters stay
// in force, nothing new is added); false with no session when the engine cannot be opened
// or a filter the limit rests on (#1, #3, #4 of either layer) fails and the partial session
// closed; false with the session still set when that partial session could not be closed.
// Failures of the other-VPN permits and of the local-resolver permit do not count.
bool ApplyDraxoDnsPolicy(DnsPolicyPorts& ports, DnsPolicyState& state, platform::win::InterfaceLuid tunnel);

}  // namespace korvel::runner::dns_policy
