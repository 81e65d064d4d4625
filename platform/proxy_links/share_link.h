#pragma once

// convertShareLink: a proxy share link (vmess://, vless://, trojan://, ss://, socks://) read
// into a full client configuration document of the proxy engine, or the reason it cannot be
// read. Pure text work: no I/O, no logging, never throws.
//
//   ShareLinkConversion c = convertShareLink("vless://<uuid>@203.0.113.5:443?security=tls&type=ws");
//   if (c.ok()) c.document()["outbounds"][0]["settings"]["vnext"][0]["port"];   // 443
//   else        c.error();                                                     // "... has no port"
//
// The document (keys in this order):
//   "log":       {"loglevel": "warning"}
//   "inbounds":  [{"tag": "in_proxy", "port": 10807, "listen": "127.0.0.1", "protocol": "socks",
//                  "settings": {"auth": "noauth", "udp": true}, "sniffing": {"enabled": false}}]
//   "outbounds": [the proxy outbound (tag "proxy"), {"tag": "direct", "protocol": "freedom",
//                  "settings": {}}, {"tag": "blackhole", "protocol": "blackhole", "settings": {}}]
//   "dns":       {"servers": ["1.1.1.1", "8.8.8.8"]}
//   "routing":   {"domainStrategy": "AsIs", "rules": []}
//
// The proxy outbound is {"tag", "protocol", "settings"[, "streamSettings"]}:
//   vless:  settings {"vnext": [{"address", "port", "users": [{"id", "encryption"[, "flow"]}]}]}
//   vmess:  settings {"vnext": [{"address", "port", "users": [{"id", "alterId", "security"}]}]}
//   trojan: settings {"servers": [{"address", "port", "password"}]}
//   shadowsocks: settings {"servers": [{"address", "port", "method", "password"}]}
//   socks:  settings {"servers": [{"address", "port"[, "users": [{"user", "pass"}]]}]}
// vless, vmess and trojan carry "streamSettings": {"network", "security", then
// "tlsSettings" or "realitySettings", then the transport's settings ("wsSettings",
// "grpcSettings", "xhttpSettings", ...)}. An address is the link's host without IPv6
// brackets; a port is an integer from 1 to 65535.
//
// A link is refused when it is longer than kMaxShareLinkBytes, when its scheme is not one of
// the five (compared exactly, in lower case), when it has no host, no port or no credentials,
// or when it asks for a transport, a security layer or a plugin the engine is not given here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::proxy_links {

inline constexpr std::size_t kMaxShareLinkBytes = 65536;

// The local SOCKS inbound of every converted document.
inline constexpr const char* kLocalInboundTag = "in_proxy";
inline constexpr int kLocalInboundPort = 10807;
// The tag of the proxy outbound (always the first outbound).
inline constexpr const char* kProxyOutboundTag = "proxy";

class ShareLinkConversion {
 public:
  static ShareLinkConversion converted(json::Json document);
  static ShareLinkConversion failed(std::string reason);

  bool ok() const { return _document.has_value(); }
  // Only when ok().
  const json::Json& document() const { return *_document; }
  json::Json takeDocument() && { return std::move(*_document); }
  // Why the link could not be read; empty when ok().
  const std::string& error() const { return _error; }

 private:
  std::optional<json::Json> _document;
  std::string _error;
};

ShareLinkConversion convertShareLink(std::string_view link);

}  // namespace korvel::proxy_links
