/*
 * Tells by an exact, case-sensitive search of a fixed list whether a protocol text belongs to the
 * family; "VLESS" or an empty text does not.
 */
#include "windows/vpn_bridge/xray/xray_protocols.h"

#include <algorithm>
#include <array>

namespace korvel::runner::xray {

bool IsXrayProtocol(std::string_view protocol) {
  static constexpr std::array<std::string_view, 6> kFamily{"xray",        "v2ray",       "vless",
                                                           "shadowsocks", "outline-vpn", "socks5"};
  return std::find(kFamily.begin(), kFamily.end(), protocol) != kFamily.end();
}

}  // namespace korvel::runner::xray
