// trojan://<password>@<host>:<port>?security=tls&sni=...&type=...#<name>; TLS unless the
// link says otherwise.

#include "lib/text/percent_encoding.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"
#include "platform/proxy_links/share_link.h"
#include "platform/proxy_links/stream_settings.h"

namespace korvel::proxy_links::detail {

json::Json trojanOutbound(const text::Url& link) {
  const std::string password = text::percentDecode(link.userInfo().value_or(""));
  if (password.empty()) throw LinkError("the trojan link has no password");
  const Endpoint server = endpointOf(link);
  const LinkFields fields = LinkFields::ofQuery(link);

  json::Json entry = {{"address", server.address}, {"port", server.port}, {"password", password}};
  return {{"tag", kProxyOutboundTag},
          {"protocol", "trojan"},
          {"settings", {{"servers", json::Json::array({entry})}}},
          {"streamSettings", streamSettings(fields, "tls")}};
}

}  // namespace korvel::proxy_links::detail
