#pragma once

// The Xray document the bridge writes, made into one that Debian's v2ray (4.34) reads the
// same way. v2ray speaks the same outbound protocols (VMess, VLESS, Trojan, Shadowsocks,
// SOCKS, freedom) with the same keys; what differs:
//  - Xray's "raw" transport is v2ray's "tcp" ("network": "raw", "rawSettings");
//  - an empty VLESS "flow" is dropped (v2ray has none).
// What only Xray has is refused with the reason: XTLS flows ("flow": "xtls-rprx-..."), the
// "xtls" and "reality" securities (and their settings), the "xhttp", "splithttp" and
// "httpupgrade" transports and the Shadowsocks 2022 methods.
//
//   auto made = v2rayDocument(text, 1 << 20);
//   if (made.unsupported) ... "not supported in this version: " + *made.unsupported

#include <cstddef>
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

V2rayDocument v2rayDocument(std::string_view xrayDocument, std::size_t maxBytes);

}  // namespace korvel::tools::proxy_engines
