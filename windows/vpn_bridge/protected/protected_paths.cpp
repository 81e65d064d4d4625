#include "windows/vpn_bridge/protected/protected_paths.h"

#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace {

std::string configPath(std::string_view commonAppData, std::string_view folder, std::string_view file) {
  if (commonAppData.empty()) {
    return {};
  }
  using platform::win::joinPath;
  return joinPath(joinPath(joinPath(commonAppData, "KorvelVPN"), folder), file);
}

}  // namespace

std::string WireGuardConfigPath(std::string_view commonAppData) {
  return configPath(commonAppData, "WireGuard", "KorvelVPN.conf");
}
std::string AwgConfigPath(std::string_view commonAppData) {
  return configPath(commonAppData, "AWG2", "KorvelVPN-AWG.conf");
}
std::string XrayConfigPath(std::string_view commonAppData) {
  return configPath(commonAppData, "Xray", "active_config.json");
}
std::string OpenVpnConfigPath(std::string_view commonAppData) {
  return configPath(commonAppData, "OpenVPN", "openvpn.ovpn");
}

std::string TemporaryConfigPath(std::string_view configPath) { return std::string(configPath) + ".tmp"; }

}  // namespace korvel::runner
