// The proxy family's configurations (kinds vless, vlessXhttp, xray, v2ray, shadowsocks,
// outlineVpn and socks5): proxy engine documents, share links (vless://, vmess://, trojan://,
// ss://, socks://) and SOCKS key=value sheets. A link passes only when the share-link converter
// reads it into a document with a usable outbound, so whatever is accepted here is also what
// the engine's preparation can turn into its configuration. Hysteria's client documents are
// checked here too: the runner hands them to the client library.

#include <algorithm>
#include <exception>
#include <map>
#include <string>

#include "app/models/protocol_artifact.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/hyconf/client_document.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/proxy_links/share_link.h"

namespace korvel::app {
namespace {

using json::Json;
using T = VPNProtocolType;

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The first element of a non-empty list member, when it is an object.
const Json* firstObjectOf(const Json& object, const char* key) {
  const Json* list = member(object, key);
  if (!list || !list->is_array() || list->empty() || !list->front().is_object()) return nullptr;
  return &list->front();
}

bool allowedOutboundProtocol(T type, std::string_view protocol) {
  switch (type) {
    case T::vless:
    case T::vlessXhttp:
      return protocol == "vless";
    case T::v2ray:
    case T::xray:
      return protocol == "vmess" || protocol == "vless" || protocol == "trojan";
    case T::shadowsocks:
    case T::outlineVpn:
      return protocol == "shadowsocks";
    default:
      return false;
  }
}

bool isValidProxyDocument(T type, const Json& document) {
  if (!document.is_object()) return false;
  const Json* outbounds = member(document, "outbounds");
  if (!outbounds || !outbounds->is_array()) return false;
  return std::any_of(outbounds->begin(), outbounds->end(), [type](const Json& outbound) {
    if (!outbound.is_object()) return false;
    const Json* protocol = member(outbound, "protocol");
    if (!protocol || !protocol->is_string()) return false;
    const std::string& name = protocol->get_ref<const std::string&>();
    return allowedOutboundProtocol(type, name) && VPNProtocolFactory::_isValidProxyOutbound(name, outbound);
  });
}

// An explicit port from 1 to 65535.
bool hasPort(const text::Url& link) { return link.port() && *link.port() >= 1; }

// The network names a vmess payload may give.
bool isVmessNetwork(const Json* net) {
  if (!net || !net->is_string()) return false;
  const std::string& name = net->get_ref<const std::string&>();
  for (const char* known : {"tcp", "kcp", "ws", "h2", "http", "quic", "grpc", "xhttp"}) {
    if (name == known) return true;
  }
  return false;
}

bool isLinkConfig(T type, std::string_view config) {
  const std::optional<text::Url> link = text::Url::parse(config);
  if (!link) return false;
  switch (type) {
    case T::vless:
    case T::vlessXhttp:
      if (!config.starts_with("vless://") || !VPNProtocolFactory::_hasProxyUriAuthority(*link)) return false;
      if (!VPNProtocolFactory::_isValidUuid(link->userInfo().value_or(""))) return false;
      break;
    case T::v2ray:
    case T::xray:
      if (config.starts_with("vmess://")) {
        if (!VPNProtocolFactory::_isValidVmessUri(config)) return false;
      } else {
        if (!config.starts_with("vless://") && !config.starts_with("trojan://")) return false;
        if (!VPNProtocolFactory::_hasProxyUriAuthority(*link)) return false;
        if (config.starts_with("vless://") && !VPNProtocolFactory::_isValidUuid(link->userInfo().value_or(""))) {
          return false;
        }
      }
      break;
    case T::shadowsocks:
    case T::outlineVpn:
      if (!config.starts_with("ss://") || !VPNProtocolFactory::_isValidShadowsocksUri(config)) return false;
      break;
    default:
      return false;
  }
  return VPNProtocolFactory::_nativeProxyParserAccepts(type, config);
}

bool isSocksLink(std::string_view config) {
  const std::optional<text::Url> link = text::Url::parse(config);
  if (!link || !VPNProtocolFactory::_isValidHost(link->bareHost()) || !hasPort(*link)) return false;
  const std::string userInfo = link->userInfo().value_or("");
  if (!userInfo.empty()) {
    const std::optional<std::string> credentials = VPNProtocolFactory::_decodeFlexibleBase64(userInfo);
    if (!credentials || !VPNProtocolFactory::_hasCredentialSeparator(*credentials)) return false;
  }
  return proxy_links::convertShareLink(config).ok();
}

// Key=value lines: the host under the first present of its keys, and the port.
bool isSocksSheet(std::string_view config) {
  std::map<std::string, std::string> values;
  for (std::size_t start = 0; start <= config.size();) {
    std::size_t end = config.find('\n', start);
    if (end == std::string_view::npos) end = config.size();
    std::string_view line = config.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq >= 1 && eq != line.size() - 1) {
      values[text::unicodeTrimmedAsciiLower(line.substr(0, eq))] =
          std::string(text::trimUnicodeSpace(line.substr(eq + 1)));
    }
    start = end + 1;
  }
  const char* const hostKeys[] = {"proxyipaddress", "host", "server", "ip"};
  const auto hostKey = std::find_if(std::begin(hostKeys), std::end(hostKeys),
                                    [&](const char* key) { return values.count(key) > 0; });
  if (hostKey == std::end(hostKeys) || !VPNProtocolFactory::_isValidHost(values[*hostKey])) return false;
  const auto port = values.find("port");
  if (port == values.end()) return false;
  const Json portValue = port->second;
  return VPNProtocolFactory::_validPortValue(&portValue);
}

}  // namespace

bool VPNProtocolFactory::_isValidProxyConfig(VPNProtocolType type, std::string_view text) {
  try {
    if (_isBlank(text)) return false;
    const std::string_view config = text::trimUnicodeSpace(text);
    if (config.starts_with('{')) return _isValidProxyJson(type, config);
    return isLinkConfig(type, config);
  } catch (const std::exception&) {
    return false;
  }
}

bool VPNProtocolFactory::_isValidProxyJson(VPNProtocolType type, std::string_view text) {
  if (text.size() > kMaxArtifactBytes) return false;
  const json::Result<Json> parsed = json::parseStrict(text);
  return parsed && isValidProxyDocument(type, parsed.value());
}

bool VPNProtocolFactory::_isValidProxyOutbound(std::string_view protocol, const json::Json& outbound) {
  const Json* settings = member(outbound, "settings");
  if (!settings || !settings->is_object()) return false;
  if (protocol == "vless" || protocol == "vmess") {
    const Json* server = firstObjectOf(*settings, "vnext");
    if (!server || !_isValidHostValue(member(*server, "address")) || !_validPortValue(member(*server, "port"))) {
      return false;
    }
    const Json* user = firstObjectOf(*server, "users");
    return user && _isValidUuidValue(member(*user, "id"));
  }
  const Json* server = firstObjectOf(*settings, "servers");
  if (!server || !_isValidHostValue(member(*server, "address")) || !_validPortValue(member(*server, "port")) ||
      !_isNonBlankString(member(*server, "password"))) {
    return false;
  }
  return protocol != "shadowsocks" || _isNonBlankString(member(*server, "method"));
}

bool VPNProtocolFactory::_isValidVmessUri(std::string_view text) {
  if (!text.starts_with("vmess://")) return false;
  const std::optional<std::string> payload = _decodeFlexibleBase64(text.substr(8));
  if (!payload) return false;
  const json::Result<Json> parsed = json::parseStrict(*payload);
  if (!parsed || !parsed->is_object()) return false;
  const Json& fields = parsed.value();
  return _isValidHostValue(member(fields, "add")) && _validPortValue(member(fields, "port")) &&
         _isValidUuidValue(member(fields, "id")) && isVmessNetwork(member(fields, "net"));
}

bool VPNProtocolFactory::_isValidShadowsocksUri(std::string_view text) {
  const std::optional<text::Url> link = text::Url::parse(text);
  if (!link || !text.starts_with("ss://")) return false;
  if (!_isValidHost(link->bareHost()) || !hasPort(*link)) return false;
  return _isValidShadowsocksCredentials(link->userInfo().value_or(""));
}

bool VPNProtocolFactory::_isValidShadowsocksCredentials(std::string_view userInfo) {
  if (_isBlank(userInfo)) return false;
  const std::optional<std::string> credentials = _decodeFlexibleBase64(userInfo);
  return credentials && _hasCredentialSeparator(*credentials);
}

bool VPNProtocolFactory::_nativeProxyParserAccepts(VPNProtocolType type, std::string_view link) {
  const proxy_links::ShareLinkConversion converted = proxy_links::convertShareLink(link);
  return converted.ok() && isValidProxyDocument(type, converted.document());
}

bool VPNProtocolFactory::_isValidHysteriaConfig(std::string_view text) {
  return !_isBlank(text) && hyconf::readClientDocument(text).has_value();
}

bool VPNProtocolFactory::_isValidSocksConfig(std::string_view text) {
  try {
    if (_isBlank(text)) return false;
    const std::string_view config = text::trimUnicodeSpace(text);
    if (config.starts_with("socks://")) return isSocksLink(config);
    return isSocksSheet(config);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace korvel::app
