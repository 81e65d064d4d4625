#pragma once

// DNS kept inside a tunnel whose adapter an outside tool makes (the WireGuard and the
// obfuscated WireGuard tunnel services name it after their tunnel): the adapter is looked
// for until it appears or the wait has passed, then DNS is limited to it by a filter
// session of its own (tunnel_dns_limit.h), replacing an earlier one.
//
//   TunnelAdapterDnsPorts ports{.wfp = bridge.wfp, .ip = ip, .identity = identity,
//                               .clock = clock, .sleep = sleep, .log = log};
//   switch (LimitDnsToTunnelAdapter(ports, dnsPolicy, {"KorvelVPN", "WireGuard"}, 5s)) ...
//
// Log lines: "<label>: DNS limited to the tunnel (WFP)", "WARNING: <label> adapter not
// found, DNS not limited to the tunnel", "WARNING: could not limit DNS to the <label>
// tunnel (WFP)". The polls block the calling worker thread.

#include <chrono>
#include <functional>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"

namespace korvel::runner::dns_policy {

struct TunnelAdapterDnsPorts {
  // nullptr: no filter engine, so the limit is refused.
  platform::win::WfpPort* wfp;
  platform::win::IpHelperPort& ip;
  const platform::win::IdentityPort& identity;
  const time::Clock& clock;
  // Blocks the calling thread (on virtual time in tests).
  std::function<void(time::Duration)> sleep;
  BridgeLogSink log;
};

struct TunnelAdapter {
  // The adapter's alias, as the tool names it.
  std::string_view alias;
  // The tunnel's name in the log lines ("WireGuard", "AWG").
  std::string_view label;
};

inline constexpr std::chrono::milliseconds kTunnelAdapterPoll{250};

enum class TunnelDnsLimit { inForce, noAdapter, refused };

// `wait` zero: the adapter is looked up once.
TunnelDnsLimit LimitDnsToTunnelAdapter(TunnelAdapterDnsPorts& ports, DnsPolicyState& state,
                                       const TunnelAdapter& adapter, std::chrono::milliseconds wait);

// Closes the session of an earlier limit, when there is one and a filter engine.
void CloseTunnelDnsLimit(platform::win::WfpPort* wfp, DnsPolicyState& state);

}  // namespace korvel::runner::dns_policy
