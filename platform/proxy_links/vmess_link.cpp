// vmess://<base64 of a JSON object>: "add" (server), "port", "id", "aid" (alter id), "scy"
// (cipher), "net" (transport), "type" (header type), "host", "path", "tls", "sni", "alpn" and
// "fp"; each a string or a number.

#include "lib/json/reader.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/proxy_links/link_reading.h"
#include "platform/proxy_links/outbounds.h"
#include "platform/proxy_links/share_link.h"
#include "platform/proxy_links/stream_settings.h"

namespace korvel::proxy_links::detail {
namespace {

using json::Json;

// A payload field as text: a string as it stands, a number as written; "" when absent or
// null.
std::string field(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return json::valueText(*it);
  throw LinkError(std::string("the vmess field \"") + key + "\" is neither text nor a number");
}

}  // namespace

json::Json vmessOutbound(std::string_view payloadText) {
  const std::optional<std::string> decoded = decodeLinkBase64(payloadText);
  if (!decoded) throw LinkError("the vmess payload is not base64 of UTF-8 text");
  json::Result<Json> parsed = json::parseStrict(*decoded);
  if (!parsed || !parsed->is_object()) throw LinkError("the vmess payload is not a JSON object");
  const Json& payload = parsed.value();

  const std::string address(text::trimUnicodeSpace(field(payload, "add")));
  if (address.empty()) throw LinkError("the vmess link names no server");
  const std::optional<int> port = portFromText(text::trimUnicodeSpace(field(payload, "port")));
  if (!port) throw LinkError("the vmess link gives no port from 1 to 65535");
  const std::string id(text::trimUnicodeSpace(field(payload, "id")));
  if (id.empty()) throw LinkError("the vmess link has no user id");
  const std::string alterIdText(text::trimUnicodeSpace(field(payload, "aid")));
  const std::optional<std::uint64_t> alterId = alterIdText.empty() ? 0 : text::wholeNumber(alterIdText);
  if (!alterId || *alterId > 65535) throw LinkError("the vmess alter id is not a number");
  const std::string cipher(text::trimUnicodeSpace(field(payload, "scy")));

  // The transport and security fields under their query names.
  LinkFields fields;
  const std::string network = field(payload, "net");
  const std::string type = field(payload, "type");
  const std::string path = field(payload, "path");
  fields.set("type", network);
  fields.set("headerType", type);
  fields.set("host", field(payload, "host"));
  fields.set("path", path);
  fields.set("security", field(payload, "tls"));
  fields.set("sni", field(payload, "sni"));
  fields.set("alpn", field(payload, "alpn"));
  fields.set("fp", field(payload, "fp"));
  // The payload has no fields of their own for these: its path and type stand in.
  fields.set("serviceName", path);
  fields.set("mode", type == "none" ? "" : type);
  fields.set("seed", path);
  fields.set("quicSecurity", field(payload, "host"));
  fields.set("key", path);

  Json user = {{"id", id}, {"alterId", *alterId}, {"security", cipher.empty() ? "auto" : cipher}};
  Json vnext = {{"address", address}, {"port", *port}, {"users", Json::array({user})}};
  return {{"tag", kProxyOutboundTag},
          {"protocol", "vmess"},
          {"settings", {{"vnext", Json::array({vnext})}}},
          {"streamSettings", streamSettings(fields, "none")}};
}

}  // namespace korvel::proxy_links::detail
