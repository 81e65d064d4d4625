#include "testing/fakes/channels/fake_vpn_channel.h"

#include <array>

#include "testing/fakes/channels/call_arguments.h"

namespace korvel::testing::fakes {

namespace channels = toolkit::channels;
using channels::MethodResult;

namespace {

const char* serviceText(FakeServiceState s) {
  switch (s) {
    case FakeServiceState::startPending:
      return "connecting";
    case FakeServiceState::running:
      return "connected";
    case FakeServiceState::stopPending:
      return "disconnecting";
    default:
      return "disconnected";
  }
}

const char* serviceStateName(FakeServiceState s) {
  switch (s) {
    case FakeServiceState::startPending:
      return "START_PENDING";
    case FakeServiceState::running:
      return "RUNNING";
    case FakeServiceState::stopPending:
      return "STOP_PENDING";
    default:
      return "STOPPED";
  }
}

int engineStateOf(FakeServiceState s) {
  switch (s) {
    case FakeServiceState::startPending:
      return 1;
    case FakeServiceState::running:
      return 2;
    case FakeServiceState::stopPending:
      return 3;
    default:
      return 0;
  }
}

// The methods whose one argument is "config", checked on the UI thread before a worker runs.
bool takesConfig(const std::string& method) {
  static const std::array<const char*, 6> kMethods = {"openvpnConnect", "wireguardConnect", "wireguardSetupRoutes",
                                                      "korvelConnect",  "hysteriaConnect",  "wstunnelConnect"};
  for (const char* m : kMethods) {
    if (method == m) return true;
  }
  return false;
}

}  // namespace

bool FakeVpnChannel::isXrayFamilyProtocol(const std::string& protocol) {
  static const std::array<const char*, 6> kFamily = {"xray", "v2ray", "vless", "shadowsocks", "outline-vpn", "socks5"};
  for (const char* p : kFamily) {
    if (protocol == p) return true;
  }
  return false;
}

FakeVpnChannel::FakeVpnChannel(channels::BinaryMessenger& runnerEnd, FakeBridgeState& bridge)
    : ScriptedChannel(kChannel, runnerEnd), _bridge(&bridge) {}

FakeVpnChannel::FakeVpnChannel(channels::BinaryMessenger& runnerEnd)
    : ScriptedChannel(kChannel, runnerEnd), _bridge(&_ownBridge) {}

void FakeVpnChannel::dropTunnel() {
  _wireguard = FakeServiceState::absent;
  _korvel = FakeServiceState::absent;
  if (_bridge->activeProtocol != "korvel-draxo") _bridge->reset();
}

bool FakeVpnChannel::korvelActive() const {
  return _korvel != FakeServiceState::absent && _korvel != FakeServiceState::stopped &&
         _korvel != FakeServiceState::stopPending;
}

bool FakeVpnChannel::refusedByKorvel(const MethodResult& result) const {
  if (!korvelActive()) return false;
  result.error("KORVEL_ACTIVE", std::string("AmneziaWGTunnel$KorvelVPN-AWG is still active (") +
                                    serviceStateName(_korvel) +
                                    "); call korvelDisconnect before starting another protocol");
  return true;
}

ScriptedChannel::Body FakeVpnChannel::arrive(const RecordedCall& call, const MethodResult& result) {
  const std::string& m = call.method;
  if (takesConfig(m)) {
    if (!hasMapArguments(call)) {
      result.error("INVALID_ARGS", "Expected map arguments");
      return {};
    }
    if (call.argument("config") == nullptr) {
      result.error("MISSING_ARGS", "config is required");
      return {};
    }
    const std::string* config = textArgument(call, "config");
    if (config == nullptr) {
      result.error("INVALID_ARGS", "config must be a string");
      return {};
    }
    const std::string text = *config;
    if (m == "openvpnConnect") return [this, text](MethodResult r) { connectOpenVpn(text, r); };
    if (m == "wireguardConnect") return [this, text](MethodResult r) { connectWireGuard(text, r); };
    if (m == "korvelConnect") return [this, text](MethodResult r) { connectKorvel(text, r); };
    if (m == "hysteriaConnect") return [this, text](MethodResult r) { connectHysteria(text, r); };
    if (m == "wireguardSetupRoutes") {
      return [this](MethodResult r) {
        if (!refusedByKorvel(r)) r.success(true);
      };
    }
    // The wstunnel path stays inert while its tool is not shipped.
    return [](MethodResult r) {
      r.error("MISSING_BINARY",
              "wstunnel.exe is not bundled with this build. This connection path is intentionally inert; see "
              "windows/vpn_binaries/README.md.");
    };
  }
  if (m == "connect") {
    if (!hasMapArguments(call)) {
      result.error("INVALID_ARGS", "Expected map arguments");
      return {};
    }
    if (call.argument("config") == nullptr || call.argument("protocol") == nullptr) {
      result.error("MISSING_ARGS", "config and protocol are required");
      return {};
    }
    const std::string* config = textArgument(call, "config");
    const std::string* protocol = textArgument(call, "protocol");
    if (config == nullptr || protocol == nullptr) {
      result.error("INVALID_ARGS", "config and protocol must be strings");
      return {};
    }
    return [this, c = *config, p = *protocol](MethodResult r) { connectXray(c, p, r); };
  }
  if (m == "setupVPN") return [](MethodResult r) { r.success(true); };
  // The Xray and OpenVPN stops both end the bridge's engine process.
  if (m == "disconnect" || m == "openvpnDisconnect") return [this](MethodResult r) { stopSharedEngine(r); };
  if (m == "status") return [this](MethodResult r) { r.success(engineStateText(_bridge->engineState)); };
  if (m == "wireguardDisconnect") return [this](MethodResult r) { disconnectWireGuard(r); };
  if (m == "wireguardStatus") return [this](MethodResult r) { r.success(serviceText(_wireguard)); };
  if (m == "wireguardCleanupRoutes") return [](MethodResult r) { r.success(true); };
  if (m == "wireguardDiag") {
    result.error("WIREGUARD_DIAGNOSTICS_UNAVAILABLE",
                 "Legacy file-export diagnostics are unavailable; use app diagnostics.");
    return {};
  }
  if (m == "korvelDisconnect") return [this](MethodResult r) { disconnectKorvel(r); };
  if (m == "korvelStatus") return [this](MethodResult r) { korvelStatus(r); };
  if (m == "hysteriaDisconnect") return [this](MethodResult r) { disconnectHysteria(r); };
  if (m == "hysteriaStatus") return [this](MethodResult r) { hysteriaStatus(r); };
  if (m == "wstunnelDisconnect") return [](MethodResult r) { r.success(true); };
  if (m == "launchInstaller") return launchInstaller(call, result);
  result.notImplemented();
  return {};
}

void FakeVpnChannel::connectXray(const std::string& config, const std::string& protocol, const MethodResult& r) {
  if (!isXrayFamilyProtocol(protocol)) {
    r.error("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge");
    return;
  }
  if (config.empty()) {
    r.error("INVALID_CONFIG", "Xray config must not be empty");
    return;
  }
  if (refusedByKorvel(r)) return;
  // A tunnel of the shared engine still up is ended first.
  _bridge->engineState = 1;
  _bridge->activeProtocol = protocol;
  if (missing("xray.exe")) {
    _bridge->engineState = 0;
    r.error("MISSING_BINARY", "xray.exe not found in " + vpnFolder);
    return;
  }
  _bridge->engineState = 2;
  r.success(true);
}

void FakeVpnChannel::stopSharedEngine(const MethodResult& r) {
  if (refusedByKorvel(r)) return;
  _bridge->reset();
  r.success(true);
}

void FakeVpnChannel::connectOpenVpn(const std::string& config, const MethodResult& r) {
  if (refusedByKorvel(r)) return;
  _bridge->engineState = 1;
  _bridge->activeProtocol = "openvpn";
  if (missing("openvpn.exe")) {
    _bridge->engineState = 0;
    r.error("MISSING_BINARY", "openvpn.exe not found in " + vpnFolder +
                                  ". Download OpenVPN Community 2.6+ for Windows and copy openvpn.exe (and "
                                  "dependencies) into the vpn/ subfolder.");
    return;
  }
  if (config.empty()) {
    // The program finds no profile to run and exits within its first seconds.
    _bridge->engineState = 0;
    r.error("CONNECT_FAILED", "OpenVPN process exited prematurely. Check openvpn.log.");
    return;
  }
  _bridge->engineState = 2;
  r.success(true);
}

void FakeVpnChannel::connectWireGuard(const std::string& config, const MethodResult& r) {
  if (refusedByKorvel(r)) return;
  if (_korvel == FakeServiceState::stopped || _korvel == FakeServiceState::stopPending) {
    _korvel = FakeServiceState::absent;  // a leftover service is removed on the way
  }
  if (missing("wireguard.exe")) {
    r.error("MISSING_BINARY", "wireguard.exe is missing from the application's vpn folder.");
    return;
  }
  _wireguard = FakeServiceState::absent;  // an old tunnel service is removed first
  if (config.empty()) {
    _bridge->reset();
    r.error("CONNECT_FAILED", "WireGuard tunnel service was not created");
    return;
  }
  _wireguard = FakeServiceState::running;
  _bridge->engineState = 2;
  _bridge->activeProtocol = "wireguard";
  r.success(true);
}

void FakeVpnChannel::disconnectWireGuard(const MethodResult& r) {
  if (refusedByKorvel(r)) return;
  _wireguard = FakeServiceState::absent;
  _bridge->reset();
  r.success(true);
}

void FakeVpnChannel::connectKorvel(const std::string& config, const MethodResult& r) {
  if (config.empty()) {
    r.error("INVALID_CONFIG", "AmneziaWG configuration is empty");
    return;
  }
  if (_bridge->engineState != 0 && _bridge->activeProtocol != "korvel") {
    r.error("VPN_ACTIVE", "Another VPN protocol is already active");
    return;
  }
  if (missing("amneziawg.exe")) {
    r.error("MISSING_BINARY", "Verified amneziawg.exe is missing from the application's vpn folder");
    return;
  }
  _korvel = FakeServiceState::running;
  _bridge->engineState = 2;
  _bridge->activeProtocol = "korvel";
  r.success(true);
}

void FakeVpnChannel::disconnectKorvel(const MethodResult& r) {
  const bool owns = _bridge->activeProtocol.empty() || _bridge->activeProtocol == "korvel";
  _korvel = FakeServiceState::absent;
  if (owns) _bridge->reset();
  r.success(true);
}

void FakeVpnChannel::korvelStatus(const MethodResult& r) {
  // The bridge follows the service whenever it names no protocol or names this one.
  if (_bridge->activeProtocol.empty() || _bridge->activeProtocol == "korvel") {
    if (_korvel == FakeServiceState::absent) {
      _bridge->reset();
    } else {
      _bridge->activeProtocol = "korvel";
      _bridge->engineState = engineStateOf(_korvel);
    }
  }
  r.success(serviceText(_korvel));
}

void FakeVpnChannel::connectHysteria(const std::string& config, const MethodResult& r) {
  if (config.empty()) {
    r.error("INVALID_CONFIG", "Hysteria client.yaml must not be empty");
    return;
  }
  if (refusedByKorvel(r)) return;
  _bridge->engineState = 1;
  _bridge->activeProtocol = "hysteria2";
  if (missing("quillon_core.dll")) {
    _bridge->reset();
    r.error("MISSING_BINARY", "quillon_core.dll not found in " + vpnFolder);
    return;
  }
  _bridge->engineState = 2;
  r.success(true);
}

void FakeVpnChannel::disconnectHysteria(const MethodResult& r) {
  if (_bridge->activeProtocol.empty() || _bridge->activeProtocol == "hysteria2") _bridge->reset();
  r.success(true);
}

void FakeVpnChannel::hysteriaStatus(const MethodResult& r) {
  if (!_bridge->activeProtocol.empty() && _bridge->activeProtocol != "hysteria2") {
    r.success("disconnected");
    return;
  }
  r.success(engineStateText(_bridge->engineState));
}

ScriptedChannel::Body FakeVpnChannel::launchInstaller(const RecordedCall& call, const MethodResult& r) {
  if (!hasMapArguments(call)) {
    r.error("INVALID_ARGS", "Expected map arguments");
    return {};
  }
  if (call.argument("path") == nullptr) {
    r.error("MISSING_ARGS", "path is required");
    return {};
  }
  const std::string* path = textArgument(call, "path");
  if (path == nullptr || path->empty()) {
    r.error("INVALID_ARGS", "path must be a non-empty string");
    return {};
  }
  return [this, p = *path](MethodResult result) {
    launchedInstallers.push_back(p);
    result.success(installerResult);
  };
}

}  // namespace korvel::testing::fakes
