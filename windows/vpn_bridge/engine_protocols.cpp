#include "windows/vpn_bridge/engine_protocols.h"

#include <array>
#include <algorithm>

namespace korvel::runner {

bool IsXrayFamilyProtocol(std::string_view protocol) {
  static constexpr std::array<std::string_view, 6> kFamily{"xray",        "v2ray",       "vless",
                                                           "shadowsocks", "outline-vpn", "socks5"};
  return std::find(kFamily.begin(), kFamily.end(), protocol) != kFamily.end();
}

bool IsGenericEngineProtocol(std::string_view protocol) {
  return IsXrayFamilyProtocol(protocol) || protocol == kOpenVpnProtocol;
}

}  // namespace korvel::runner
