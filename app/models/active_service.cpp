#include "app/models/active_service.h"

#include "lib/crypto/base64.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

std::string textOr(const json::Json& object, const char* key, std::string fallback = {}) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<std::string> optionalText(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<json::Json> presentValue(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return *it;
}

}  // namespace

std::shared_ptr<const ActiveService> ActiveService::fromJson(const json::Json& value) {
  if (!value.is_object()) throw ActiveServiceFormatException("a service is not a JSON object");
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) throw ActiveServiceFormatException("a service has no text id");

  std::shared_ptr<ActiveService> s(new ActiveService());
  s->_json = value;
  s->_id = id->get<std::string>();
  s->_locationLabel = textOr(value, "location");
  s->_ipv4 = textOr(value, "ipv4");
  s->_ipv6 = textOr(value, "ipv6");
  s->_relayIpv4 = textOr(value, "relay_ipv4");
  const auto split = value.find("split_tunneling");
  s->_splitTunneling = split != value.end() && split->is_boolean() && split->get<bool>();
  s->_renewalDate = textOr(value, "renewal_date");
  const std::string tiers[] = {textOr(value, "service_tier"), textOr(value, "vpn_tier"), textOr(value, "tier")};
  const auto anyTier = [&](std::string_view tier) {
    for (const std::string& t : tiers) {
      if (text::asciiLower(text::trimUnicodeSpace(t)) == tier) return true;
    }
    return false;
  };
  s->_isFree = anyTier("free") || s->_id == "free:saved" || s->_id.starts_with("free:");
  s->_isShared = anyTier("shared");
  s->_access = text::asciiLower(text::trimUnicodeSpace(textOr(value, "access", "owner")));
  if (const auto org = value.find("corporate_organization_id"); org != value.end() && !org->is_null()) {
    std::string id = json::valueText(*org);
    if (!text::trimUnicodeSpace(id).empty()) s->_corporateOrganizationId = std::move(id);
  }
  s->_configBase64 = optionalText(value, "config_base64");
  s->_protocolId = optionalText(value, "protocol_id");
  s->_selectedProtocolId = optionalText(value, "selected_protocol_id");
  if (const auto dns = value.find("dns_servers"); dns != value.end() && dns->is_array()) {
    for (const json::Json& server : *dns) s->_dnsServers.push_back(json::valueText(server));
  }
  const auto version = value.find("configuration_version");
  if (version != value.end() && version->is_string()) s->_configurationVersion = version->get<std::string>();
  const auto summary = value.find("configuration_summary");
  s->_configurationSummary = summary != value.end() && summary->is_boolean() && summary->get<bool>();
  const auto protocols = value.find("protocols");
  if (protocols != value.end() && !protocols->is_null()) {
    if (!protocols->is_array()) throw ActiveServiceFormatException("a service's protocols are not a list");
    s->_protocols.assign(protocols->begin(), protocols->end());
    for (const json::Json& entry : s->_protocols) {
      if (!entry.is_object()) continue;
      try {
        s->_serviceProtocols.push_back(ServiceProtocol::fromJson(entry));
      } catch (const ServiceProtocolFormatException&) {
        // One unreadable entry leaves the service and its other protocols usable.
      }
    }
  }
  s->_provisioning = presentValue(value, "provisioning");
  s->_operation = presentValue(value, "operation");
  return s;
}

bool ActiveService::enrollmentRequired() const {
  if (_id == "free:saved") return true;
  for (const ServiceProtocol& entry : _serviceProtocols) {
    const std::optional<std::string> artefact = entry.firstArtefactByKeys({"config_json"});
    if (!artefact) continue;
    const std::optional<crypto::Bytes> bytes = crypto::base64Decode(text::trimUnicodeSpace(*artefact));
    if (!bytes) continue;
    const std::string decoded = crypto::toString(*bytes);
    if (!text::isValidUtf8(decoded)) continue;
    if (decoded.find("\"enrollment_required\":true") != std::string::npos ||
        decoded.find("\"enrollment_required\": true") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool ActiveService::allowsVpnProtocol(std::string_view backendName) const {
  if (!isShared() && !isFree() && !isCorporate()) return true;
  return text::asciiLower(text::trimUnicodeSpace(backendName)) == "korvel-draxo";
}

}  // namespace korvel::app
