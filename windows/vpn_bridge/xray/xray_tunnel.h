#pragma once

// The Xray tunnel: the proxy family (VLESS, VLESS over XHTTP, Xray, V2Ray, Shadowsocks,
// Outline keys, SOCKS5) runs through the outside engine xray.exe from the vpn folder. The
// configuration, confined to loopback listeners and to no files of its own choosing
// (xray_confinement.h), goes into the protected file "active_config.json", xray.exe is started on
// it, its local SOCKS listener is waited for (up to 15 s) and the packet adapter turns it
// into the system-wide tunnel (proxy_adapter/packet_adapter.h). The status comes from the
// running processes: an xray.exe or tun2socks.exe that ended takes the tunnel down.
//
//   XrayContext xray{.engine = ProxyEngineContextOf(bridge), .loopback = ...};   // under engineLock
//   if (auto failure = XrayConnect(xray, config, "vless")) ... failure->code, ->message
//   XrayGetStatus(xray);      // "connected", "connecting", "disconnecting", "disconnected"
//   XrayDisconnect(xray);
//
// The configuration file holds the servers' credentials: it is removed when the tunnel goes
// down (a disconnect, a failed connect, a status that found the engine gone, the shutdown)
// and at start-up. Every function expects the caller to hold the bridge's engine lock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/net/loopback_probe_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/proxy_adapter/proxy_engine.h"

namespace korvel::runner::xray {

inline constexpr char kXrayExe[] = "xray.exe";
inline constexpr std::chrono::milliseconds kSocksWait{15000};
inline constexpr std::chrono::milliseconds kSocksPoll{500};
// xray.exe's exit code for a configuration that needs what this version of it does not
// have (an Xray-only flow, security or transport): the connect answers
// channel_error::kXrayConfigUnsupported rather than a time-out.
inline constexpr std::uint32_t kXrayUnsupportedExit = 3;

struct XrayContext {
  proxy_adapter::ProxyEngineContext engine;
  // nullptr: the listener is never seen, and a connect times out.
  platform::win::LoopbackProbePort* loopback;
  // The longest configuration read.
  std::size_t maxConfigBytes;
};

// nullopt: up (true to the app). Failures: UNSUPPORTED_PROTOCOL, INVALID_CONFIG (also a
// configuration xray.exe does not support), KORVEL_ACTIVE, CONNECT_FAILED,
// CONFIG_WRITE_FAILED, MISSING_BINARY, LAUNCH_FAILED, TIMEOUT.
std::optional<ChannelFailure> XrayConnect(XrayContext& context, const std::string& config, const std::string& protocol);
// nullopt: down (true to the app); KORVEL_ACTIVE while the obfuscated variant is active.
std::optional<ChannelFailure> XrayDisconnect(XrayContext& context);
std::string XrayGetStatus(XrayContext& context);

// The configuration file and its folder; what the shutdown and the start-up remove.
void RemoveXrayConfig(proxy_adapter::ProxyEngineContext& context);

}  // namespace korvel::runner::xray
