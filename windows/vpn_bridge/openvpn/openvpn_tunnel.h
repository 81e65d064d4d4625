#pragma once

// The OpenVPN tunnel (OpenVPN and SoftEther profiles): the outside program openvpn.exe runs
// the profile over the Wintun adapter "KorvelVPN-OVPN" that tapctl.exe makes for it, and
// installs the tunnel's address and routes itself. Around it the bridge writes the profile
// to a protected file, pins the profile's server to the physical network with a host route,
// blocks IPv6 unless the profile carries its own, and hardens the primary adapter's DNS in
// the background.
//
//   OpenVpnContext context = ...;                    // the bridge's, under its engine lock
//   if (auto failure = OpenVPNConnect(context, profileText)) ... failure->code, ->message
//   OpenVpnStatus(context);                          // "connected", "connecting", ...
//   OpenVPNDisconnect(context);
//
// The tunnel counts as up only once the program says it negotiated it: its log
// ("openvpn.log" in the vpn folder, cleared before each start) holds the line
// "Initialization Sequence Completed" within kNegotiationLimit. A program that is merely
// still running is not a tunnel; one that ends first, or does not get there in time, fails
// the connect. Every failure undoes what the connect did (the program, the server route,
// the adapter, the profile file) and leaves the bridge disconnected. The profile holds the
// server's credentials: it is removed at every disconnect and failed connect, and by the
// start-up clean-up and the shutdown (RemoveOpenVpnProfile).
//
// The program is started as
//   openvpn.exe --config <profile> --script-security 1 --windows-driver wintun
//               --dev-node KorvelVPN-OVPN --log <vpn folder>\openvpn.log --verb 3
// where "--script-security 1", after the profile, overrides any level the profile sets:
// openvpn then runs none of the profile's scripts (up, down, route-up and the like).
//
// Each engine owns only its own record: while another engine's tunnel is recorded in the
// bridge (a Draxo operation for as long as it is current, too), a connect is refused and a
// disconnect removes only OpenVPN's adapter and file. Every function expects the caller to
// hold the bridge's engine lock for its whole run; the waits block the calling worker.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/files/file_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/names/host_names_port.h"
#include "platform/win/process/process_port.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"
#include "windows/vpn_bridge/tunnel_services/awg_service.h"

namespace korvel::runner::openvpn {

inline constexpr std::string_view kProtocol = "openvpn";
inline constexpr char kAdapterName[] = "KorvelVPN-OVPN";
inline constexpr char kAdapterHardwareId[] = "wintun";
inline constexpr char kProgramName[] = "openvpn.exe";
inline constexpr char kAdapterToolName[] = "tapctl.exe";
inline constexpr char kLogName[] = "openvpn.log";
// The line the program writes once the tunnel is negotiated and its routes are in place.
inline constexpr std::string_view kNegotiatedLine = "Initialization Sequence Completed";
// How long a connect waits for that line, how often it looks, and how much of the log it
// reads (the line comes early; a log past this without it has not reported it).
inline constexpr std::chrono::milliseconds kNegotiationLimit{30000};
inline constexpr std::chrono::milliseconds kNegotiationPoll{250};
inline constexpr std::size_t kLogReadLimit = 1024 * 1024;

struct OpenVpnContext {
  platform::win::IpHelperPort& ip;
  platform::win::RegistryPort& registry;
  platform::win::HostNamesPort& names;
  // Where the program's log is read and cleared.
  platform::win::FilePort& files;
  // nullptr: no filter engine (a leftover DNS filter session cannot be there).
  platform::win::WfpPort* wfp;
  // The service probes (clock, pause), the tool runs, the protected files, the vpn folder,
  // ProgramData and the bridge log.
  AwgServicePorts tools;
  system_dns::NetworkPolicyState& policy;
  system_dns::DnsHardeningTask& dnsHardening;
  dns_policy::DnsPolicyState& dnsPolicy;
  // The bridge's record: engine state (0 disconnected .. 3 disconnecting), the running
  // engine's protocol, the server whose host route the bridge added, the program.
  int& engineState;
  std::string& activeProtocol;
  std::string& serverRouteAddress;
  std::unique_ptr<platform::win::ProcessHandle>& engineProcess;
  // Opens the bridge log in the vpn folder unless it is open.
  std::function<void()> openLog;
  std::function<routes::DraxoTunnelFacts()> draxoFacts;
};

// nullopt: the tunnel is up (true to the app). Failures: KORVEL_ACTIVE, MISSING_BINARY,
// CONFIG_WRITE_FAILED, LAUNCH_FAILED, CONNECT_FAILED.
std::optional<ChannelFailure> OpenVPNConnect(OpenVpnContext& context, const std::string& profile);
// nullopt: down (true to the app); KORVEL_ACTIVE while the obfuscated variant is active.
std::optional<ChannelFailure> OpenVPNDisconnect(OpenVpnContext& context);
// "connecting", "connected", "disconnecting" or "disconnected" of an OpenVPN tunnel;
// "disconnected" when none is recorded, or when the program of a connected one has ended.
std::string OpenVpnStatus(OpenVpnContext& context);

// The profile a run left behind (start-up and shutdown); a failure is logged.
void RemoveOpenVpnProfile(OpenVpnContext& context);
// The shutdown's part for a recorded OpenVPN tunnel, after its routes and DNS: the program
// and the adapter.
void StopOpenVpnAtShutdown(OpenVpnContext& context);

}  // namespace korvel::runner::openvpn
