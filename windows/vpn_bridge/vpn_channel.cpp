#include "windows/vpn_bridge/vpn_channel.h"

#include <array>
#include <optional>
#include <string_view>

#include "lib/text/ascii_case.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/text/utf_conversion.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/general_methods.h"
#include "windows/vpn_bridge/bridge_worker.h"
#include "windows/vpn_bridge/korvel_methods.h"
#include "windows/vpn_bridge/proxy_engine_methods.h"
#include "windows/vpn_bridge/openvpn_methods.h"
#include "windows/vpn_bridge/wstunnel_methods.h"
#include "windows/vpn_bridge/wireguard_methods.h"

namespace korvel::runner {

namespace {

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodCall;

// The argument texts a tunnel body is started with (copies).
struct TunnelArguments {
  std::string config;
  std::string protocol;
};

enum class Shape { none, config, configAndProtocol };

using TunnelBody = void (*)(VpnBridge&, BridgeResult, const TunnelArguments&);

struct TunnelMethod {
  std::string_view name;
  Shape shape;
  TunnelBody body;
};

// Every method that runs on a worker.
const std::array<TunnelMethod, 18> kTunnelMethods{{
    {"connect", Shape::configAndProtocol,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { Connect(b, std::move(r), a.config, a.protocol); }},
    {"disconnect", Shape::none, [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { Disconnect(b, std::move(r)); }},
    {"status", Shape::none, [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { GetStatus(b, std::move(r)); }},
    {"wireguardConnect", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { WireGuardConnect(b, std::move(r), a.config); }},
    {"wireguardDisconnect", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { WireGuardDisconnect(b, std::move(r)); }},
    {"wireguardStatus", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { WireGuardGetStatus(b, std::move(r)); }},
    {"wireguardSetupRoutes", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { WireGuardSetupRoutes(b, std::move(r), a.config); }},
    {"wireguardCleanupRoutes", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { WireGuardCleanupRoutes(b, std::move(r)); }},
    {"openvpnConnect", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { OpenVPNConnect(b, std::move(r), a.config); }},
    {"openvpnDisconnect", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { OpenVPNDisconnect(b, std::move(r)); }},
    {"korvelConnect", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { KorvelConnect(b, std::move(r), a.config); }},
    {"korvelDisconnect", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { KorvelDisconnect(b, std::move(r)); }},
    {"korvelStatus", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { KorvelGetStatus(b, std::move(r)); }},
    {"hysteriaConnect", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { HysteriaConnect(b, std::move(r), a.config); }},
    {"hysteriaDisconnect", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { HysteriaDisconnect(b, std::move(r)); }},
    {"hysteriaStatus", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { HysteriaGetStatus(b, std::move(r)); }},
    {"wstunnelConnect", Shape::config,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments& a) { WstunnelConnect(b, std::move(r), a.config); }},
    {"wstunnelDisconnect", Shape::none,
     [](VpnBridge& b, BridgeResult r, const TunnelArguments&) { WstunnelDisconnect(b, std::move(r)); }},
}};

const TunnelMethod* findTunnelMethod(std::string_view name) {
  for (const auto& method : kTunnelMethods) {
    if (method.name == name) return &method;
  }
  return nullptr;
}

// The arguments of `shape`, or nullopt after answering the argument error.
std::optional<TunnelArguments> checkArguments(const MethodCall& call, Shape shape, const BridgeResult& result) {
  if (shape == Shape::none) return TunnelArguments{};
  const EncodableMap* map = call.argumentMap();
  if (map == nullptr) {
    result.error(channel_error::kExpectedMapArguments);
    return std::nullopt;
  }
  const EncodableValue* config = map->find("config");
  if (shape == Shape::config) {
    if (config == nullptr) {
      result.error(channel_error::kConfigRequired);
      return std::nullopt;
    }
    const auto* text = config->getIf<std::string>();
    if (text == nullptr) {
      result.error(channel_error::kConfigNotString);
      return std::nullopt;
    }
    if (text->size() > kMaxTunnelConfigBytes) {
      result.error(channel_error::kConfigTooLarge);
      return std::nullopt;
    }
    return TunnelArguments{*text, {}};
  }
  const EncodableValue* protocol = map->find("protocol");
  if (config == nullptr || protocol == nullptr) {
    result.error(channel_error::kConfigAndProtocolRequired);
    return std::nullopt;
  }
  const auto* configText = config->getIf<std::string>();
  const auto* protocolText = protocol->getIf<std::string>();
  if (configText == nullptr || protocolText == nullptr) {
    result.error(channel_error::kConfigAndProtocolNotStrings);
    return std::nullopt;
  }
  if (configText->size() > kMaxTunnelConfigBytes) {
    result.error(channel_error::kConfigTooLarge);
    return std::nullopt;
  }
  return TunnelArguments{*configText, *protocolText};
}

void handleLaunchInstaller(VpnBridge& bridge, const MethodCall& call, const BridgeResult& result) {
  const EncodableMap* map = call.argumentMap();
  if (map == nullptr) {
    result.error(channel_error::kExpectedMapArguments);
    return;
  }
  const EncodableValue* path = map->find("path");
  if (path == nullptr) {
    result.error(channel_error::kPathRequired);
    return;
  }
  const auto* pathText = path->getIf<std::string>();
  if (pathText == nullptr || pathText->empty()) {
    result.error(channel_error::kPathNotNonEmptyString);
    return;
  }
  // "args" that is not a string counts as absent.
  const EncodableValue* args = map->find("args");
  const auto* argsText = args != nullptr ? args->getIf<std::string>() : nullptr;
  result.success(LaunchInstaller(bridge, *pathText, argsText != nullptr ? *argsText : std::string()));
}

}  // namespace

bool InstallerPathAllowed(const std::string& folder, const std::string& path) {
  if (folder.empty()) return false;
  std::string base = folder;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  if (base.empty() || path.size() <= base.size() + 1) return false;
  // Windows compares file names without regard to ASCII case.
  if (text::asciiLower(path.substr(0, base.size())) != text::asciiLower(base)) return false;
  const char separator = path[base.size()];
  if (separator != '\\' && separator != '/') return false;
  const std::string name = path.substr(base.size() + 1);
  if (name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

std::int32_t LaunchInstaller(VpnBridge& bridge, const std::string& path, const std::string& args) {
  // Only the updater's own downloads are started elevated: a file directly inside its folder.
  if (!InstallerPathAllowed(bridge.updatesFolder, path)) {
    bridge.log.write("launchInstaller: refused a path outside the updates folder");
    return static_cast<std::int32_t>(platform::win::code(platform::win::Win32Error::accessDenied));
  }
  const std::u16string file = platform::win::strictUtf16FromUtf8(path);
  if (file.empty()) return static_cast<std::int32_t>(platform::win::code(platform::win::Win32Error::invalidParameter));
  // Arguments that are not UTF-8 convert to none, as empty ones do.
  const std::u16string parameters = platform::win::strictUtf16FromUtf8(args);
  const auto start = bridge.elevation.runElevated(file, parameters);
  if (start.started) return 0;
  const std::uint32_t failure = start.lastError != 0 ? start.lastError : code(platform::win::Win32Error::genFailure);
  return static_cast<std::int32_t>(failure);
}

void HandleVpnMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                         toolkit::channels::MethodResult methodResult) {
  BridgeResult result(std::move(methodResult), bridge.log, call.method);
  if (const TunnelMethod* method = findTunnelMethod(call.method)) {
    auto arguments = checkArguments(call, method->shape, result);
    if (!arguments) return;
    RunOnBridgeWorker(bridge, std::move(result),
                      [&bridge, body = method->body, arguments = std::move(*arguments)](BridgeResult r) {
                        body(bridge, std::move(r), arguments);
                      });
    return;
  }
  if (call.method == "setupVPN") {
    result.success(true);
  } else if (call.method == "wireguardDiag") {
    result.error(channel_error::kWireGuardDiagnosticsUnavailable);
  } else if (call.method == "launchInstaller") {
    handleLaunchInstaller(bridge, call, result);
  } else {
    result.notImplemented();
  }
}

}  // namespace korvel::runner
