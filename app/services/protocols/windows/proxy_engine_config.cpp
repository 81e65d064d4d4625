#include "app/services/protocols/windows/proxy_engine_config.h"

#include "app/models/protocol_artifact.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/proxy_links/share_link.h"

namespace korvel::app {
namespace {

using json::Json;

constexpr const char* kLogTag = "VPN";

// The local SOCKS inbound the runner's packet adapter talks to, for documents without one.
Json localSocksInbound() {
  return Json{{"tag", "socks"},
              {"port", 10808},
              {"listen", "127.0.0.1"},
              {"protocol", "socks"},
              {"settings", {{"auth", "noauth"}, {"udp", true}}},
              {"sniffing", {{"enabled", true}, {"destOverride", Json::array({"http", "tls"})}}}};
}

Json sniffingBlock() { return Json{{"enabled", true}, {"destOverride", Json::array({"http", "tls"})}}; }

// An engine document: the local inbound, the DNS block, the XHTTP limit; none when the text
// is not a JSON object or its "inbounds" is neither absent, null nor a list.
std::optional<std::string> preparedDocument(std::string_view text) {
  if (text.size() > kMaxArtifactBytes) return std::nullopt;
  json::Result<Json> parsed = json::parseStrict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Json& document = parsed.value();
  const auto inbounds = document.find("inbounds");
  if (inbounds != document.end() && !inbounds->is_null() && !inbounds->is_array()) return std::nullopt;
  if (inbounds != document.end() && inbounds->is_array() && !inbounds->empty()) {
    for (Json& inbound : *inbounds) {
      const bool socks = inbound.is_object() && inbound.contains("protocol") && inbound["protocol"] == "socks";
      if (socks && !inbound.contains("sniffing")) inbound["sniffing"] = sniffingBlock();
    }
  } else {
    document["inbounds"] = Json::array({localSocksInbound()});
  }
  document["dns"] = Json{{"servers", VPNProtocolFactory::fallbackXrayDnsServers()}};
  json::Result<std::string> written = json::writeCompact(document, json::Utf8Policy::RefuseInvalid);
  if (!written) return std::nullopt;
  return VPNProtocolFactory::applyXhttpXmuxLimit(written.value());
}

bool isShareLink(std::string_view text) {
  for (const char* scheme : {"vmess://", "vless://", "trojan://", "socks://", "ss://"}) {
    if (text.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace

std::string WindowsVPNProtocol::_prepareXrayConfig(VPNProtocolType type, std::string_view config) {
  const std::string trimmed(text::trimUnicodeSpace(config));
  if (type == VPNProtocolType::socks5 && !trimmed.starts_with('{')) {
    if (std::optional<std::string> sheet = VPNProtocolFactory::socksXrayConfigFromKeyValue(trimmed)) return *sheet;
  }
  if (trimmed.starts_with('{')) return preparedDocument(trimmed).value_or(trimmed);
  if (isShareLink(trimmed)) {
    const proxy_links::ShareLinkConversion converted = proxy_links::convertShareLink(trimmed);
    if (!converted.ok()) {
      log::debug(kLogTag, "Windows Xray parseFromURL error: " + converted.error());
      return trimmed;
    }
    const json::Result<std::string> written =
        json::writeCompact(converted.document(), json::Utf8Policy::RefuseInvalid);
    if (!written) return trimmed;
    return VPNProtocolFactory::applyXhttpXmuxLimit(VPNProtocolFactory::applyFallbackXrayDns(written.value()));
  }
  return trimmed;
}

toolkit::async::Future<std::string> prepareProxyEngineConfig(VPNProtocolType type, std::string config,
                                                             toolkit::async::Executor& executor) {
  std::string prepared = WindowsVPNProtocol::_prepareXrayConfig(type, config);
  return VPNProtocolFactory::pinInsecureTlsCerts(std::move(prepared), executor);
}

}  // namespace korvel::app
