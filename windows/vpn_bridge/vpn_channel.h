#pragma once

// HandleVpnMethodCall: the handler of "com.korvelvpn.vpn", on the UI thread. It checks the
// method name (exactly, case-sensitively) and the argument shape, answers the short methods
// at once and hands every tunnel method to a bridge worker (RunOnBridgeWorker), whose body
// answers later. It never takes `engineLock` and never touches tunnel state.
//
//   "setupVPN"                     true, at once (whatever the arguments)
//   "wireguardConnect" {config}, "wireguardDisconnect", "wireguardStatus",
//   "wireguardSetupRoutes" {config}, "wireguardCleanupRoutes"
//                                  worker: the WireGuard tunnel (wireguard_methods.h)
//   "connect" {config, protocol}   worker: the Xray family (general_methods.h)
//   "disconnect", "status"         worker: the Xray family and OpenVPN only
//   "korvelConnect" {config}, "korvelDisconnect", "korvelStatus"
//                                  worker: the obfuscated WireGuard tunnel (korvel_methods.h)
//   "openvpnConnect" {config}, "openvpnDisconnect"
//                                  worker: the OpenVPN tunnel (openvpn_methods.h)
//   "hysteriaConnect" {config}, "hysteriaDisconnect", "hysteriaStatus"
//                                  worker: the Hysteria tunnel (proxy_engine_methods.h)
//   "wstunnelConnect" {config}, "wstunnelDisconnect"
//                                  worker: the wstunnel client (wstunnel_methods.h)
//   "wireguardDiag"                WIREGUARD_DIAGNOSTICS_UNAVAILABLE, at once
//   "launchInstaller" {path, args?} the installer started elevated; its Win32 result, at once
//   anything else                  not implemented
//
// Argument errors are answered at once, with no worker and no log line:
//   not a map                      INVALID_ARGS "Expected map arguments"
//   {config} absent / not a string MISSING_ARGS "config is required" / INVALID_ARGS "config must be a string"
//   {config} over 1 MiB            INVALID_ARGS "config is too large"
//   {config, protocol}             MISSING_ARGS "config and protocol are required" /
//                                  INVALID_ARGS "config and protocol must be strings"
//   {path}                         MISSING_ARGS "path is required" /
//                                  INVALID_ARGS "path must be a non-empty string"

#include <cstddef>

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kVpnChannelName = "com.korvelvpn.vpn";
// The largest tunnel configuration a method takes (real ones are a few kilobytes).
inline constexpr std::size_t kMaxTunnelConfigBytes = 1024 * 1024;

void HandleVpnMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                         toolkit::channels::MethodResult result);

// "launchInstaller" with valid arguments: 0 when the installer was started; 87 for a path
// or arguments that are not valid UTF-8 (nothing is started); otherwise the elevated
// start's Win32 error, 31 when it gave none (1223: the user refused the prompt). The
// runner neither waits for the installer nor quits.
// A path outside the bridge's updates folder (not a file directly inside it) is refused with 5
// (access denied) before anything else.
std::int32_t LaunchInstaller(VpnBridge& bridge, const std::string& path, const std::string& args);

// Whether the path names a file directly inside the folder: the folder (ASCII case aside),
// one separator and a name that holds no separator, no ":" and is not "." or "..".
bool InstallerPathAllowed(const std::string& folder, const std::string& path);

}  // namespace korvel::runner
