#pragma once

// The protocol texts the Xray engine runs, compared exactly: "xray", "v2ray", "vless",
// "shadowsocks", "outline-vpn", "socks5" (VLESS over XHTTP arrives as "vless").

#include <string_view>

namespace korvel::runner::xray {

bool IsXrayProtocol(std::string_view protocol);

}  // namespace korvel::runner::xray
