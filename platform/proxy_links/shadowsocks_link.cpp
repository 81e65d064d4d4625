// ss://<base64 of method:password>@<host>:<port>[/?...]#<name> (the credentials may also be
// written plainly, percent-encoded), or the legacy ss://<base64 of method:password@host:port>.
// A plugin cannot be carried in the engine's outbound, so a link that needs one is refused.

#include "lib/text/percent_encoding.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"
#include "platform/proxy_links/share_link.h"

namespace korvel::proxy_links::detail {
namespace {

constexpr std::string_view kScheme = "ss://";

json::Json outbound(const Endpoint& server, const std::pair<std::string, std::string>& credentials) {
  json::Json entry = {{"address", server.address},
                      {"port", server.port},
                      {"method", credentials.first},
                      {"password", credentials.second}};
  return {{"tag", kProxyOutboundTag},
          {"protocol", "shadowsocks"},
          {"settings", {{"servers", json::Json::array({entry})}}}};
}

}  // namespace

json::Json shadowsocksOutbound(std::string_view link) {
  std::string_view body = link.substr(kScheme.size());
  body = body.substr(0, body.find('#'));
  const std::string_view authority = body.substr(0, body.find_first_of("/?"));

  if (authority.find('@') == std::string_view::npos) {
    // Legacy: everything but the name in one base64 text.
    const std::optional<std::string> decoded = decodeLinkBase64(body);
    if (!decoded) throw LinkError("the ss link is neither method:password@server nor base64 of it");
    const std::size_t at = decoded->rfind('@');
    if (at == std::string::npos) throw LinkError("the ss link names no server");
    return outbound(endpointOfText(std::string_view(*decoded).substr(at + 1)),
                    splitCredentials(std::string_view(*decoded).substr(0, at), "ss credentials", true));
  }

  const std::optional<text::Url> url = text::Url::parse(link);
  if (!url) throw LinkError("the ss link is not a URL");
  const Endpoint server = endpointOf(*url);
  if (!LinkFields::ofQuery(*url).get("plugin").empty()) {
    throw LinkError("the ss link needs a plugin, which is not supported");
  }
  const std::string userInfo = url->userInfo().value_or("");
  const std::optional<std::string> decoded = decodeLinkBase64(userInfo);
  const std::string credentials = decoded ? *decoded : text::percentDecode(userInfo);
  return outbound(server, splitCredentials(credentials, "ss credentials", true));
}

}  // namespace korvel::proxy_links::detail
