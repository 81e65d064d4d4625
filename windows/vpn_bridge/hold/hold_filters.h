#pragma once

// The filters of one reconnect hold: on each ALE layer, permits for loopback, the runner,
// the VPN engine programs, the local network and the VPN nodes (and, on the outbound-connect
// layers, the system resolver on request and DHCP), under a block of everything else.
//
//   std::string what;
//   const auto status = AddHoldFilters(wfp, engine, {.ownPath = exe, .systemFolder = sys}, nodes, allowDns, what);
//   // status != 0: `what` names the filter that failed ("loopback", "nodes", "block", ...)

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/ip_address.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::runner {

inline constexpr std::uint8_t kHoldPermitWeight = 12;
inline constexpr std::uint8_t kHoldBlockWeight = 1;

// The longest program path (in characters) the runner's own path may have.
inline constexpr std::size_t kHoldOwnPathBuffer = 520;
inline constexpr std::size_t kHoldSystemFolderLimit = 260;

// The layers in the order their filters are added.
inline constexpr platform::win::WfpLayer kHoldLayers[] = {
    platform::win::WfpLayer::aleAuthConnectV4, platform::win::WfpLayer::aleAuthConnectV6,
    platform::win::WfpLayer::aleAuthRecvAcceptV4, platform::win::WfpLayer::aleAuthRecvAcceptV6};

// The VPN engine programs in the vpn folder beside the runner, in order.
inline constexpr const char* kHoldEnginePrograms[] = {"wireguard.exe", "amneziawg.exe", "openvpn.exe",
                                                      "xray.exe",      "tun2socks.exe", "wstunnel.exe"};

struct HoldPlaces {
  // The runner's executable; empty when it could not be read.
  std::string ownPath;
  // The system folder; empty when it could not be read.
  std::string systemFolder;
};

std::uint32_t AddHoldFilter(platform::win::WfpPort& wfp, platform::win::WfpEngine engine, platform::win::WfpLayer layer,
                            bool permit, std::vector<platform::win::WfpCondition> conditions,
                            const std::string& displayName);

// Adds every filter of the four layers; the first failure ends it, naming its filter in
// `what`.
std::uint32_t AddHoldFilters(platform::win::WfpPort& wfp, platform::win::WfpEngine engine, const HoldPlaces& places,
                             const std::vector<toolkit::io::net::IpAddress>& nodes, bool allowDns, std::string& what);

}  // namespace korvel::runner
