// The text steps of the proxy engine's configuration: its DNS servers, the XHTTP connection
// limit and the engine document of a SOCKS key=value sheet. Each answers its input when the
// document is not what it expects.

#include <map>

#include "app/models/protocol_artifact.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {
namespace {

using json::Json;

const std::vector<std::string> kFallbackDnsServers{"8.8.8.8", "9.9.9.9", "77.88.8.8", "1.1.1.1"};
constexpr int kXmuxMaxConnections = 3;

// The text as a JSON object, within the artefact bound; none otherwise.
std::optional<Json> objectOf(std::string_view text) {
  if (text.size() > kMaxArtifactBytes) return std::nullopt;
  json::Result<Json> parsed = json::parseStrict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed.value());
}

std::optional<std::string> compactText(const Json& document) {
  json::Result<std::string> written = json::writeCompact(document, json::Utf8Policy::RefuseInvalid);
  if (!written) return std::nullopt;
  return std::move(written.value());
}

Json dnsBlock() { return Json{{"servers", VPNProtocolFactory::fallbackXrayDnsServers()}}; }

bool isXhttpNetwork(const Json& stream) {
  const auto network = stream.find("network");
  if (network == stream.end() || !network->is_string()) return false;
  const std::string name = text::unicodeTrimmedAsciiLower(network->get_ref<const std::string&>());
  return name == "xhttp" || name == "splithttp";
}

// Adds the limit to one outbound's XHTTP settings; false when it needs none.
bool limitXmux(Json& stream) {
  const char* key = stream.contains("xhttpSettings")       ? "xhttpSettings"
                    : stream.contains("splithttpSettings") ? "splithttpSettings"
                                                           : "xhttpSettings";
  Json settings = stream.contains(key) && stream[key].is_object() ? stream[key] : Json::object();
  const auto xmux = settings.find("xmux");
  const bool hasXmux = xmux != settings.end() && xmux->is_object();
  if (hasXmux && (xmux->contains("maxConnections") || xmux->contains("maxConcurrency"))) return false;
  Json limited = hasXmux ? *xmux : Json::object();
  limited["maxConnections"] = kXmuxMaxConnections;
  settings["xmux"] = std::move(limited);
  stream[key] = std::move(settings);
  return true;
}

}  // namespace

std::vector<std::string> VPNProtocolFactory::fallbackXrayDnsServers() {
  return serviceDnsServers.empty() ? kFallbackDnsServers : serviceDnsServers;
}

std::vector<std::string> VPNProtocolFactory::socksTcpDnsServers() {
  std::vector<std::string> servers;
  for (const std::string& server : fallbackXrayDnsServers()) servers.push_back("tcp://" + server);
  return servers;
}

std::string VPNProtocolFactory::applyFallbackXrayDns(std::string_view text) {
  std::optional<Json> document = objectOf(text);
  if (!document) return std::string(text);
  (*document)["dns"] = dnsBlock();
  return compactText(*document).value_or(std::string(text));
}

std::string VPNProtocolFactory::applyXhttpXmuxLimit(std::string_view text) {
  std::optional<Json> document = objectOf(text);
  if (!document || !document->contains("outbounds") || !(*document)["outbounds"].is_array()) {
    return std::string(text);
  }
  bool changed = false;
  for (Json& outbound : (*document)["outbounds"]) {
    if (!outbound.is_object() || !outbound.contains("streamSettings")) continue;
    Json& stream = outbound["streamSettings"];
    if (!stream.is_object() || !isXhttpNetwork(stream)) continue;
    changed = limitXmux(stream) || changed;
  }
  if (!changed) return std::string(text);
  return compactText(*document).value_or(std::string(text));
}

std::optional<std::string> VPNProtocolFactory::socksXrayConfigFromKeyValue(std::string_view text) {
  std::map<std::string, std::string> values;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text::trimUnicodeSpace(text.substr(start, end - start));
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos || eq == 0 || eq == line.size() - 1) continue;
    values[text::unicodeTrimmedAsciiLower(line.substr(0, eq))] =
        std::string(text::trimUnicodeSpace(line.substr(eq + 1)));
  }
  const auto firstOf = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    for (const char* key : keys) {
      if (const auto it = values.find(key); it != values.end()) return it->second;
    }
    return std::nullopt;
  };
  const std::optional<std::string> address = firstOf({"proxyipaddress", "host", "server", "ip"});
  const std::optional<std::int64_t> port = values.count("port") ? text::integerText(values["port"]) : std::nullopt;
  // A port past 65535 names no server either.
  if (!address || address->empty() || !port || *port < 1 || *port > 65535) return std::nullopt;
  const std::string user = firstOf({"user", "username"}).value_or("");
  const std::string password = firstOf({"password", "pass"}).value_or("");

  Json server = {{"address", *address}, {"port", *port}};
  if (!user.empty() && !password.empty()) {
    Json account = {{"user", user}, {"pass", password}};
    server["users"] = Json::array({std::move(account)});
  }
  Json inbound = {{"tag", "in_proxy"},
                  {"port", 10808},
                  {"protocol", "socks"},
                  {"listen", "127.0.0.1"},
                  {"settings", {{"auth", "noauth"}, {"udp", true}}},
                  {"sniffing", {{"enabled", true}, {"destOverride", Json::array({"http", "tls"})}}}};
  Json proxy = {{"tag", "proxy"}, {"protocol", "socks"}, {"settings", {{"servers", Json::array({std::move(server)})}}}};
  Json dnsRule = {{"type", "field"}, {"inboundTag", Json::array({"in_proxy"})}, {"network", "udp"}, {"port", 53},
                  {"outboundTag", "dns_out"}};
  Json document = Json::object();
  document["log"] = {{"loglevel", "warning"}};
  document["inbounds"] = Json::array({std::move(inbound)});
  document["outbounds"] = Json::array({std::move(proxy),
                                       {{"tag", "direct"}, {"protocol", "freedom"}, {"settings", Json::object()}},
                                       {{"tag", "blackhole"}, {"protocol", "blackhole"}, {"settings", Json::object()}},
                                       {{"tag", "dns_out"}, {"protocol", "dns"}}});
  document["dns"] = {{"servers", socksTcpDnsServers()}, {"queryStrategy", "UseIPv4"}};
  document["routing"] = {{"domainStrategy", "AsIs"}, {"rules", Json::array({std::move(dnsRule)})}};
  return compactText(document);
}

}  // namespace korvel::app
