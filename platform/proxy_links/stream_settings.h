#pragma once

// The "streamSettings" of a vless, vmess or trojan outbound, from a link's fields by their
// query names: the transport ("type": tcp, raw, kcp, ws, http or h2, quic, grpc, httpupgrade,
// xhttp, splithttp; tcp when not given) with "host", "path", "serviceName", "authority",
// "mode", "headerType", "seed", "quicSecurity", "key" and "extra"; the security layer
// ("security": none, tls or reality; `defaultSecurity` when not given) with "sni", "fp",
// "alpn", "allowInsecure" (or "insecure"), "pbk", "sid" and "spx". Internal to the converter.

#include <string_view>

#include "lib/json/json.h"
#include "platform/proxy_links/link_reading.h"

namespace korvel::proxy_links::detail {

// Throws LinkError for a transport or security layer it does not know, a reality layer
// without a public key, or an "extra" that is not a JSON object.
json::Json streamSettings(const LinkFields& fields, std::string_view defaultSecurity);

}  // namespace korvel::proxy_links::detail
