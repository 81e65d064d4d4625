// vless://<id>@<host>:<port>?encryption=none&flow=...&security=...&type=...#<name>

#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"
#include "platform/proxy_links/share_link.h"
#include "platform/proxy_links/stream_settings.h"

namespace korvel::proxy_links::detail {

json::Json vlessOutbound(const text::Url& link) {
  const std::string id(text::trimUnicodeSpace(text::percentDecode(link.userInfo().value_or(""))));
  if (id.empty()) throw LinkError("the vless link has no user id");
  const Endpoint server = endpointOf(link);
  const LinkFields fields = LinkFields::ofQuery(link);

  const std::string encryption = fields.get("encryption");
  json::Json user = {{"id", id}, {"encryption", encryption.empty() ? "none" : encryption}};
  if (const std::string flow = fields.get("flow"); !flow.empty()) user["flow"] = flow;
  json::Json vnext = {{"address", server.address}, {"port", server.port}, {"users", json::Json::array({user})}};
  return {{"tag", kProxyOutboundTag},
          {"protocol", "vless"},
          {"settings", {{"vnext", json::Json::array({vnext})}}},
          {"streamSettings", streamSettings(fields, "none")}};
}

}  // namespace korvel::proxy_links::detail
