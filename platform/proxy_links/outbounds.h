#pragma once

// The proxy outbound of each link scheme (the document's first outbound, see share_link.h).
// Each throws LinkError when the link cannot be read. Internal to the converter.

#include <string_view>

#include "lib/json/json.h"
#include "lib/text/url.h"

namespace korvel::proxy_links::detail {

json::Json vlessOutbound(const text::Url& link);
json::Json trojanOutbound(const text::Url& link);
// The text after "vmess://": base64 of the JSON payload.
json::Json vmessOutbound(std::string_view payload);
// The whole link: both the SIP002 form (credentials before "@") and the legacy form (all of
// "method:password@host:port" in base64).
json::Json shadowsocksOutbound(std::string_view link);
json::Json socksOutbound(const text::Url& link);

}  // namespace korvel::proxy_links::detail
