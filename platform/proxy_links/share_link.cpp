#include "platform/proxy_links/share_link.h"

#include <exception>

#include "lib/text/trim.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"

namespace korvel::proxy_links {
namespace {

using json::Json;
using detail::LinkError;

text::Url parsedUrl(std::string_view link) {
  std::optional<text::Url> url = text::Url::parse(link);
  if (!url || !url->hasAuthority()) throw LinkError("the link is not a URL with a server");
  return std::move(*url);
}

Json proxyOutbound(std::string_view link) {
  if (link.starts_with("vless://")) return detail::vlessOutbound(parsedUrl(link));
  if (link.starts_with("trojan://")) return detail::trojanOutbound(parsedUrl(link));
  if (link.starts_with("socks://")) return detail::socksOutbound(parsedUrl(link));
  if (link.starts_with("ss://")) return detail::shadowsocksOutbound(link);
  if (link.starts_with("vmess://")) {
    std::string_view payload = link.substr(8);
    return detail::vmessOutbound(payload.substr(0, payload.find('#')));
  }
  throw LinkError("not a vmess, vless, trojan, ss or socks link");
}

Json clientDocument(Json proxy) {
  Json inbound = {{"tag", kLocalInboundTag},
                  {"port", kLocalInboundPort},
                  {"listen", "127.0.0.1"},
                  {"protocol", "socks"},
                  {"settings", {{"auth", "noauth"}, {"udp", true}}},
                  {"sniffing", {{"enabled", false}}}};
  Json direct = {{"tag", "direct"}, {"protocol", "freedom"}, {"settings", Json::object()}};
  Json blackhole = {{"tag", "blackhole"}, {"protocol", "blackhole"}, {"settings", Json::object()}};
  Json document = Json::object();
  document["log"] = {{"loglevel", "warning"}};
  document["inbounds"] = Json::array({std::move(inbound)});
  document["outbounds"] = Json::array({std::move(proxy), std::move(direct), std::move(blackhole)});
  document["dns"] = {{"servers", Json::array({"1.1.1.1", "8.8.8.8"})}};
  document["routing"] = {{"domainStrategy", "AsIs"}, {"rules", Json::array()}};
  return document;
}

}  // namespace

ShareLinkConversion ShareLinkConversion::converted(json::Json document) {
  ShareLinkConversion c;
  c._document = std::move(document);
  return c;
}

ShareLinkConversion ShareLinkConversion::failed(std::string reason) {
  ShareLinkConversion c;
  c._error = std::move(reason);
  return c;
}

ShareLinkConversion convertShareLink(std::string_view link) {
  const std::string_view trimmed = text::trimUnicodeSpace(link);
  if (trimmed.size() > kMaxShareLinkBytes) return ShareLinkConversion::failed("the link is too long");
  try {
    return ShareLinkConversion::converted(clientDocument(proxyOutbound(trimmed)));
  } catch (const LinkError& e) {
    return ShareLinkConversion::failed(e.what());
  } catch (const std::exception& e) {
    return ShareLinkConversion::failed(std::string("the link cannot be read: ") + e.what());
  }
}

}  // namespace korvel::proxy_links
