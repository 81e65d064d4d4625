#pragma once

// The bridge's view for the proxy engines (Xray, Hysteria) and the bodies of their methods
// on "com.korvelvpn.vpn", each run on a bridge worker under `engineLock` (xray/, hysteria/
// and proxy_adapter/ have the tunnels themselves):
//
//   "connect" {config, protocol}   true | UNSUPPORTED_PROTOCOL, INVALID_CONFIG, KORVEL_ACTIVE,
//                                  CONNECT_FAILED, CONFIG_WRITE_FAILED, MISSING_BINARY,
//                                  LAUNCH_FAILED, TIMEOUT
//   "disconnect", "status"         of an Xray tunnel (OpenVPN's answer beside it)
//   "hysteriaConnect" {config}     true | INVALID_CONFIG, KORVEL_ACTIVE, CONNECT_FAILED,
//                                  MISSING_BINARY, HANDSHAKE_FAILED, INTERNAL_ERROR, TIMEOUT,
//                                  CONNECT_CANCELLED, LAUNCH_FAILED
//   "hysteriaDisconnect"           true
//   "hysteriaStatus"               "connected", "connecting", "disconnecting", "disconnected"

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/hysteria/hysteria_tunnel.h"
#include "windows/vpn_bridge/proxy_adapter/proxy_engine.h"
#include "windows/vpn_bridge/vpn_bridge.h"
#include "windows/vpn_bridge/xray/xray_tunnel.h"

namespace korvel::runner {

// Used under `engineLock`.
proxy_adapter::ProxyEngineContext ProxyEngineContextOf(VpnBridge& bridge);
xray::XrayContext XrayContextOf(VpnBridge& bridge);
hysteria::HysteriaContext HysteriaContextOf(VpnBridge& bridge);

void XrayConnect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol);
// These two expect the caller to hold `engineLock` (the general "disconnect" and "status"
// answer for OpenVPN beside Xray).
void XrayDisconnect(VpnBridge& bridge, BridgeResult result);
void XrayGetStatus(VpnBridge& bridge, BridgeResult result);

void HysteriaConnect(VpnBridge& bridge, BridgeResult result, const std::string& config);
void HysteriaDisconnect(VpnBridge& bridge, BridgeResult result);
void HysteriaGetStatus(VpnBridge& bridge, BridgeResult result);

}  // namespace korvel::runner
