// socks://[<base64 of user:password>@]<host>:<port>#<name>; the credentials may also be
// written plainly, percent-encoded.

#include "lib/text/percent_encoding.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"
#include "platform/proxy_links/share_link.h"

namespace korvel::proxy_links::detail {

json::Json socksOutbound(const text::Url& link) {
  const Endpoint server = endpointOf(link);
  json::Json entry = {{"address", server.address}, {"port", server.port}};
  const std::string userInfo = link.userInfo().value_or("");
  if (!userInfo.empty()) {
    const std::optional<std::string> decoded = decodeLinkBase64(userInfo);
    const auto [user, password] =
        splitCredentials(decoded ? *decoded : text::percentDecode(userInfo), "socks credentials", false);
    json::Json account = {{"user", user}, {"pass", password}};
    entry["users"] = json::Json::array({account});
  }
  return {{"tag", kProxyOutboundTag},
          {"protocol", "socks"},
          {"settings", {{"servers", json::Json::array({entry})}}}};
}

}  // namespace korvel::proxy_links::detail
