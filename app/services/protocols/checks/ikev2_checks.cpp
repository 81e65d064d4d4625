// IKEv2/IPsec credentials (kinds ikev2Ipsec and strongswan): a JSON object of exactly the
// keys username or user, password, server, psk and an optional UDP ports list. Neither kind
// runs on this platform; the check decides whether a service counts as configured for it.

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

bool VPNProtocolFactory::_isValidUsernamePasswordJson(const json::Json& object) {
  if (!object.is_object()) return false;
  for (const auto& [key, value] : object.items()) {
    if (key != "username" && key != "user" && key != "password" && key != "server" && key != "psk" && key != "ports") {
      return false;
    }
  }
  const bool username = _isNonBlankString(json::presentMember(object, "username"));
  const bool user = _isNonBlankString(json::presentMember(object, "user"));
  return username != user && _isNonBlankString(json::presentMember(object, "password"));
}

bool VPNProtocolFactory::_isValidIpsecPorts(std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item =
        text::trimUnicodeSpace(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // "<1 to 5 digits>/udp" with a port from 1 to 65535.
    const std::size_t slash = item.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash > 5 || item.substr(slash) != "/udp") return false;
    const std::string_view digits = item.substr(0, slash);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const std::optional<std::uint64_t> port = _parseUnsigned(digits, 65535);
    if (!port || *port < 1) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool VPNProtocolFactory::_isValidIkeV2CredentialsJson(MaybeText text) {
  if (_isBlank(text) || text->size() > kMaxArtifactBytes) return false;
  const json::Result<json::Json> parsed = json::parseStrict(*text);
  if (!parsed || !_isValidUsernamePasswordJson(parsed.value())) return false;
  const json::Json& object = parsed.value();
  if (const json::Json* ports = json::presentMember(object, "ports"); ports && !ports->is_null()) {
    if (!ports->is_string() || !_isValidIpsecPorts(ports->get_ref<const std::string&>())) return false;
  }
  return _isValidHostValue(json::presentMember(object, "server")) && _isNonBlankString(json::presentMember(object, "psk"));
}

std::optional<std::string> VPNProtocolFactory::_validatedIkeV2Artifact(const ServiceProtocol& entry) {
  const std::string id = text::unicodeTrimmedAsciiLower(entry.identifier());
  if ((id == "strongswan" || id == "strong-swan") &&
      (entry.effectiveClientProtocol() != "ikev2-ipsec" || entry.effectiveServerImplementation() != "strongswan")) {
    return std::nullopt;
  }
  std::optional<std::string> credentials = _artifactText(entry.firstExportableArtifactByKinds({"credentials_json"}));
  if (!credentials || !_isValidIkeV2CredentialsJson(*credentials)) return std::nullopt;
  return credentials;
}

}  // namespace korvel::app
