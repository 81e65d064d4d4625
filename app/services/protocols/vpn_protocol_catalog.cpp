#include "app/services/protocols/vpn_protocol_catalog.h"

#include <optional>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

// A member as text: strings as they are, numbers and flags written out; none when absent or null.
std::optional<std::string> textOf(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string() || it->is_number() || it->is_boolean()) return json::valueText(*it);
  return std::nullopt;
}

std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(text::trim(*text)) : std::string();
}

std::string lowered(const std::optional<std::string>& text) {
  return text ? text::trimmedAsciiLower(*text) : std::string();
}

bool flag(const json::Json& object, const char* key) { return json::booleanMember(object, key).value_or(false); }

std::vector<std::string> texts(const json::Json& object, const char* key) {
  std::vector<std::string> out;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const json::Json& element : *it) {
    if (element.is_null()) continue;
    out.push_back(json::valueText(element));
  }
  return out;
}

// The client protocol and server implementation an id stands for when the entry names none.
std::pair<std::string, std::string> defaultsFor(const std::string& id) {
  if (id == "strongswan" || id == "strong-swan") return {"ikev2-ipsec", "strongswan"};
  if (id == "softether" || id == "softether-openvpn" || id == "soft-ether") return {"openvpn", "softether"};
  return {id, ""};
}

std::optional<std::string> backendIdOf(const VpnProtocolDefinition& definition) {
  std::optional<VPNProtocolType> kind;
  if (definition.isSoftEtherOpenVpn()) {
    kind = VPNProtocolType::softether;
  } else if (definition.isStrongSwanIkeV2()) {
    kind = VPNProtocolType::strongswan;
  } else {
    kind = VPNProtocolFactory::typeFromBackendName(definition.id);
  }
  if (!kind) return std::nullopt;
  return std::string(backendName(*kind));
}

}  // namespace

VpnProtocolDefinition VpnProtocolDefinition::fromJson(const json::Json& object) {
  VpnProtocolDefinition d;
  if (!object.is_object()) return d;
  d.id = lowered(textOf(object, "id"));
  const std::optional<std::string> display = textOf(object, "display_name");
  d.displayName = trimmed(display ? display : textOf(object, "id"));
  d.artifactProtocol = trimmed(textOf(object, "artifact_protocol"));
  const auto [client, server] = defaultsFor(d.id);
  const std::optional<std::string> clientText = textOf(object, "client_protocol");
  d.clientProtocol = clientText ? lowered(clientText) : client;
  const std::optional<std::string> serverText = textOf(object, "server_implementation");
  d.serverImplementation = serverText ? lowered(serverText) : server;
  d.artifactContractVersion = trimmed(textOf(object, "artifact_contract_version"));
  d.aliases = texts(object, "aliases");
  d.artifactKinds = texts(object, "artifact_kinds");
  d.available = flag(object, "available");
  d.orderable = flag(object, "orderable");
  d.nativeConnect = flag(object, "native_connect");
  d.ipv6Unsupported = flag(object, "ipv6_unsupported");
  d.securityStatus = trimmed(textOf(object, "security_status"));
  d.unavailableReasonCode = trimmed(textOf(object, "unavailable_reason_code"));
  return d;
}

VpnProtocolCatalog VpnProtocolCatalog::fromJson(const json::Json& object) {
  VpnProtocolCatalog c;
  if (!object.is_object()) return c;
  c.defaultProtocolId = lowered(textOf(object, "default_protocol_id"));
  const auto it = object.find("protocols");
  if (it == object.end() || !it->is_array()) return c;
  for (const json::Json& element : *it) {
    if (element.is_object()) c.protocols.push_back(VpnProtocolDefinition::fromJson(element));
  }
  return c;
}

VpnProtocolCatalog VpnProtocolCatalog::wireGuardOnly() {
  VpnProtocolDefinition wireGuard{.id = "wireguard",
                                  .displayName = "WireGuard",
                                  .artifactProtocol = "wireguard",
                                  .available = true,
                                  .orderable = true,
                                  .nativeConnect = true,
                                  .securityStatus = "supported"};
  return VpnProtocolCatalog{.defaultProtocolId = "wireguard", .protocols = {wireGuard}};
}

std::vector<VpnProtocolDefinition> VpnProtocolCatalog::canonicalProtocols() const {
  std::vector<VpnProtocolDefinition> out;
  std::set<std::string> seen;
  for (const VpnProtocolDefinition& d : protocols) {
    const std::string id = text::trimmedAsciiLower(d.id);
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back(d);
  }
  return out;
}

std::set<std::string> catalogAvailableIds(const std::vector<VpnProtocolDefinition>& definitions) {
  std::set<std::string> out;
  for (const VpnProtocolDefinition& d : definitions) {
    if (!d.available || !d.orderable) continue;
    if (std::optional<std::string> id = backendIdOf(d)) out.insert(*id);
  }
  return out;
}

std::set<std::string> catalogIpv6UnsupportedIds(const std::vector<VpnProtocolDefinition>& definitions) {
  std::set<std::string> out;
  for (const VpnProtocolDefinition& d : definitions) {
    if (!d.ipv6Unsupported) continue;
    if (std::optional<std::string> id = backendIdOf(d)) out.insert(*id);
  }
  return out;
}

}  // namespace korvel::app
