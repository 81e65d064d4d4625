#pragma once

// The Xray document the bridge writes, made into one that Debian's v2ray (4.34) reads the
// same way. v2ray speaks the same outbound protocols (VMess, VLESS, Trojan, Shadowsocks,
// SOCKS, freedom) with the same keys; what differs:
//  - Xray's "raw" transport is v2ray's "tcp" ("network": "raw", "rawSettings");
//  - an empty VLESS "flow" is dropped (v2ray has none).
// What only Xray has is refused with the reason: XTLS flows ("flow": "xtls-rprx-..."), the
// "xtls" and "reality" securities (and their settings), the "xhttp", "splithttp" and
// "httpupgrade" transports and the Shadowsocks 2022 methods.
// With a socket mark, every outbound (the freedom and blackhole ones too) gets it as its
// "streamSettings.sockopt.mark", so the engine's connections to its servers carry the mark
// the runner's filters pass as the program's.
//
//   auto made = v2rayDocument(text, 1 << 20, netif::kProgramSocketMark);
//   if (made.unsupported) ... "not supported in this version: " + *made.unsupported

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::tools::proxy_engines {

struct V2rayDocument {
  // The document for v2ray; empty when refused.
  std::string text;
  // What the document needs that v2ray does not have ("XTLS flow xtls-rprx-vision").
  std::optional<std::string> unsupported;
  // The document is not a JSON object of at most the bound.
  bool invalid = false;
};

// socketMark 0: the outbounds' socket options stay as they are.
V2rayDocument v2rayDocument(std::string_view xrayDocument, std::size_t maxBytes, std::uint32_t socketMark = 0);

}  // namespace korvel::tools::proxy_engines
