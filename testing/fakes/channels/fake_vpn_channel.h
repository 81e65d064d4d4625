#pragma once

// FakeVpnChannel: the runner's "com.korvelvpn.vpn" in tests, for the app's Windows engine
// driver. Its model answers as the runner's bridge does: the argument checks of every
// method, the WireGuard and obfuscated WireGuard tunnels as Windows services whose state
// the status methods read, and the Xray family, OpenVPN and Hysteria on the bridge's one
// shared engine state (so the plain "status" also reads connected while a WireGuard or
// Draxo tunnel is recorded, as the runner's does).
//
//   FakeVpnChannel vpn(*runnerEnd);
//   // no scripting: "setupVPN" true, "wireguardConnect" {config} true and then
//   // "wireguardStatus" "connected", "wireguardDisconnect" true and then "disconnected"
//   vpn.script("wireguardStatus", {Reply::value("connecting")});  // one slow poll first
//   vpn.missingTools.insert("xray.exe");                          // MISSING_BINARY
//   vpn.dropTunnel();                                             // the tunnel died outside
//
// Refusals the model keeps: a start of WireGuard, Xray, Hysteria or OpenVPN (and a stop of
// WireGuard, Xray or OpenVPN) while the obfuscated WireGuard service is active answers
// "KORVEL_ACTIVE"; "korvelConnect" while another protocol is recorded answers "VPN_ACTIVE";
// "connect" with a protocol outside the Xray family answers "UNSUPPORTED_PROTOCOL"; empty
// configurations answer as each tool's path does.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "testing/fakes/channels/fake_bridge_state.h"
#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::testing::fakes {

// A Windows tunnel service as the Service Control Manager reports it.
enum class FakeServiceState { absent, stopped, startPending, running, stopPending };

class FakeVpnChannel final : public ScriptedChannel {
 public:
  static constexpr const char* kChannel = "com.korvelvpn.vpn";
  // The protocol texts "connect" accepts (VLESS over XHTTP arrives as "vless").
  static bool isXrayFamilyProtocol(const std::string& protocol);

  // With the bridge state shared with a FakeDraxoChannel, or one of its own.
  FakeVpnChannel(toolkit::channels::BinaryMessenger& runnerEnd, FakeBridgeState& bridge);
  explicit FakeVpnChannel(toolkit::channels::BinaryMessenger& runnerEnd);

  FakeBridgeState& bridge() { return *_bridge; }
  FakeServiceState wireguardService() const { return _wireguard; }
  FakeServiceState korvelService() const { return _korvel; }
  void setWireguardService(FakeServiceState s) { _wireguard = s; }
  void setKorvelService(FakeServiceState s) { _korvel = s; }

  // Takes every outside-tool tunnel down as if it died outside the runner: the services
  // are gone and the bridge forgets the tunnel (a Draxo tunnel is left alone).
  void dropTunnel();

  // Files missing from the vpn folder: "wireguard.exe", "amneziawg.exe", "openvpn.exe",
  // "xray.exe", "quillon_core.dll"; their starts answer "MISSING_BINARY".
  std::set<std::string> missingTools;
  std::string vpnFolder = "C:\\Program Files\\KorvelVPN\\vpn";
  // What "launchInstaller" answers (the Win32 result of the elevated launch); the paths it
  // was asked to launch.
  std::int32_t installerResult = 0;
  std::vector<std::string> launchedInstallers;

 protected:
  Body arrive(const RecordedCall& call, const toolkit::channels::MethodResult& result) override;

 private:
  bool korvelActive() const;
  // Answers "KORVEL_ACTIVE" when the obfuscated WireGuard service is active.
  bool refusedByKorvel(const toolkit::channels::MethodResult& result) const;
  bool missing(const std::string& tool) const { return missingTools.count(tool) != 0; }

  void connectXray(const std::string& config, const std::string& protocol, const toolkit::channels::MethodResult& r);
  void stopSharedEngine(const toolkit::channels::MethodResult& r);
  void connectOpenVpn(const std::string& config, const toolkit::channels::MethodResult& r);
  void connectWireGuard(const std::string& config, const toolkit::channels::MethodResult& r);
  void disconnectWireGuard(const toolkit::channels::MethodResult& r);
  void connectKorvel(const std::string& config, const toolkit::channels::MethodResult& r);
  void disconnectKorvel(const toolkit::channels::MethodResult& r);
  void korvelStatus(const toolkit::channels::MethodResult& r);
  void connectHysteria(const std::string& config, const toolkit::channels::MethodResult& r);
  void disconnectHysteria(const toolkit::channels::MethodResult& r);
  void hysteriaStatus(const toolkit::channels::MethodResult& r);
  Body launchInstaller(const RecordedCall& call, const toolkit::channels::MethodResult& r);

  FakeBridgeState _ownBridge;
  FakeBridgeState* _bridge;
  FakeServiceState _wireguard = FakeServiceState::absent;
  FakeServiceState _korvel = FakeServiceState::absent;
};

}  // namespace korvel::testing::fakes
