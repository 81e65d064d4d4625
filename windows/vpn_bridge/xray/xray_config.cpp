#include "windows/vpn_bridge/xray/xray_config.h"

#include <algorithm>
#include <array>

#include "lib/json/members.h"
#include "lib/json/reader.h"

namespace korvel::runner::xray {

namespace {

bool skippedAddress(const std::string& address) {
  static constexpr std::array<std::string_view, 4> kSkipped{"", "127.0.0.1", "localhost", "0.0.0.0"};
  return std::find(kSkipped.begin(), kSkipped.end(), address) != kSkipped.end();
}

int portOf(const json::Json& object) {
  const auto port = json::integerMember(object, "port");
  return port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : 0;
}

int socksPortOf(const json::Json& document) {
  const json::Json* inbounds = json::presentMember(document, "inbounds");
  if (inbounds == nullptr || !inbounds->is_array()) return -1;
  for (const auto& inbound : *inbounds) {
    if (!json::isText(json::presentMember(inbound, "protocol"), "socks")) continue;
    if (const int port = portOf(inbound); port != 0) return port;
  }
  return -1;
}

void addServers(const json::Json& settings, std::string_view list, std::vector<XrayServer>& servers) {
  const json::Json* entries = json::presentMember(settings, list);
  if (entries == nullptr || !entries->is_array()) return;
  for (const auto& entry : *entries) {
    const auto address = json::textMember(entry, "address");
    if (!address || skippedAddress(*address)) continue;
    const bool known = std::any_of(servers.begin(), servers.end(),
                                   [&](const XrayServer& server) { return server.address == *address; });
    if (!known) servers.push_back({*address, portOf(entry)});
  }
}

}  // namespace

std::optional<XrayConfigFacts> ReadXrayConfig(std::string_view config, std::size_t maxBytes) {
  auto document = json::readBounded(config, maxBytes);
  if (!document || !document->is_object()) return std::nullopt;
  XrayConfigFacts facts;
  facts.socksPort = socksPortOf(*document);
  const json::Json* outbounds = json::presentMember(*document, "outbounds");
  if (outbounds != nullptr && outbounds->is_array()) {
    for (const auto& outbound : *outbounds) {
      const json::Json* settings = json::objectMember(outbound, "settings");
      if (settings == nullptr) continue;
      addServers(*settings, "vnext", facts.servers);
      addServers(*settings, "servers", facts.servers);
    }
  }
  return facts;
}

}  // namespace korvel::runner::xray
