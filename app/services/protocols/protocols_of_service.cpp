// Which protocol kinds a service has: declared (named at all), configured (with usable
// configuration), available (configured and able to run here now) and preferred; every list
// holds a kind once, only kinds the service allows, in display order.

#include <algorithm>
#include <set>

#include "app/models/artifact_kind_names.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

using KeySet = std::set<std::string>;

bool hasAny(const KeySet& keys, std::initializer_list<const char*> wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const char* k) { return keys.count(k) > 0; });
}

// Whether a summary entry's artefact kinds promise a configuration of the kind.
bool summaryPromises(VPNProtocolType type, const KeySet& keys) {
  using T = VPNProtocolType;
  switch (type) {
    case T::korvel:
    case T::wireguard:
      return keys.count("client_conf") > 0 ||
             std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return isPeerConfKind(k); });
    case T::korvelDraxo:
      return keys.count("config_json") > 0;
    case T::socks5:
      return hasAny(keys, {"return_txt", "client_url_txt"});
    case T::vlessXhttp:
      return keys.count("xhttp_client_url_txt") > 0;
    case T::shadowsocks:
    case T::outlineVpn:
      return hasAny(keys, {"client_key_txt", "return_txt"});
    case T::vless:
    case T::v2ray:
    case T::xray:
      return hasAny(keys, {"client_url_txt", "return_txt", "client_key_txt", "config_json"});
    case T::openvpn:
      return hasAny(keys, {"client_ovpn", "client_conf", "openvpn_log", "return_txt"});
    case T::lightway:
      return hasAny(keys, {"client_config_yaml", "client_yaml"}) && hasAny(keys, {"ca_certificate", "ca_cert", "ca_crt"});
    case T::strongswan:
    case T::ikev2Ipsec:
      return keys.count("credentials_json") > 0;
    case T::softether:
      return std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k.ends_with("_ovpn"); });
    case T::trustTunnel:
      return hasAny(keys, {"trusttunnel_config", "client_url_txt", "return_txt"});
    case T::hysteria:
    case T::openconnect:
    case T::pptp:
      return hasAny(keys, {"client_url_txt", "client_key_txt", "client_yaml", "client_config_yaml", "credentials_json",
                           "client_conf", "config_json", "openvpn_log", "return_txt"});
  }
  return false;
}

// The kinds the service allows, once each, in display order.
std::vector<VPNProtocolType> allowedInDisplayOrder(const ActiveService& service, const std::vector<VPNProtocolType>& kinds) {
  std::vector<VPNProtocolType> out;
  for (VPNProtocolType kind : kinds) {
    if (service.allowsVpnProtocol(backendName(kind)) && std::find(out.begin(), out.end(), kind) == out.end()) {
      out.push_back(kind);
    }
  }
  return VPNProtocolFactory::sortProtocolsForDisplay(std::move(out));
}

bool contains(const std::vector<VPNProtocolType>& kinds, VPNProtocolType kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool notBlank(const std::optional<std::string>& text) { return text && !text::trimUnicodeSpace(*text).empty(); }

std::optional<VPNProtocolType> kindOfId(const std::optional<std::string>& id) {
  if (!id || text::trimUnicodeSpace(*id).empty()) return std::nullopt;
  return VPNProtocolFactory::typeFromBackendName(*id);
}

// Every kind may be admitted or refused by a remote policy; none refuses any yet.
bool isAllowedByRemotePolicy(VPNProtocolType) { return true; }

// The label a kind sorts by: korvel sorts under the label of hysteria.
std::string sortLabel(VPNProtocolType type) {
  return text::asciiLower(displayName(type == VPNProtocolType::korvel ? VPNProtocolType::hysteria : type));
}

}  // namespace

const std::vector<VPNProtocolType>& VPNProtocolFactory::leadingProtocols() {
  static const std::vector<VPNProtocolType> kLeading{VPNProtocolType::korvelDraxo};
  return kLeading;
}

std::vector<VPNProtocolType> VPNProtocolFactory::declaredProtocolsForService(const ActiveService& service) {
  std::vector<VPNProtocolType> kinds;
  if (service.configBase64() && !text::trimUnicodeSpace(*service.configBase64()).empty()) kinds.push_back(VPNProtocolType::wireguard);
  for (const std::optional<std::string>* id : {&service.selectedProtocolId(), &service.protocolId()}) {
    if (std::optional<VPNProtocolType> kind = kindOfId(*id)) kinds.push_back(*kind);
  }
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    if (std::optional<VPNProtocolType> kind = typeFromServiceProtocol(entry)) kinds.push_back(*kind);
  }
  return allowedInDisplayOrder(service, kinds);
}

std::vector<VPNProtocolType> VPNProtocolFactory::configuredProtocolsForService(const ActiveService& service) {
  std::vector<VPNProtocolType> kinds;
  if (service.configurationSummary()) {
    for (const ServiceProtocol& entry : service.serviceProtocols()) {
      const std::optional<VPNProtocolType> kind = typeFromServiceProtocol(entry);
      if (!kind) continue;
      KeySet keys(entry.artefactKinds().begin(), entry.artefactKinds().end());
      for (const auto& [key, value] : entry.artefacts()) keys.insert(key);
      if (summaryPromises(*kind, keys)) kinds.push_back(*kind);
      if (*kind == VPNProtocolType::vless && keys.count("xhttp_client_url_txt")) kinds.push_back(VPNProtocolType::vlessXhttp);
    }
    return allowedInDisplayOrder(service, kinds);
  }
  const std::optional<std::string> legacy = decodeBase64ToString(service.configBase64());
  if (legacy && isValidWireGuardConfig(*legacy)) kinds.push_back(VPNProtocolType::wireguard);
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    const std::optional<VPNProtocolType> kind = typeFromServiceProtocol(entry);
    if (!kind) continue;
    if (!contains(kinds, *kind) && notBlank(getConfigFromProtocol(entry, *kind))) kinds.push_back(*kind);
    if (*kind == VPNProtocolType::vless && !contains(kinds, VPNProtocolType::vlessXhttp) &&
        notBlank(getConfigFromProtocol(entry, VPNProtocolType::vlessXhttp))) {
      kinds.push_back(VPNProtocolType::vlessXhttp);
    }
  }
  return allowedInDisplayOrder(service, kinds);
}

std::vector<VPNProtocolType> VPNProtocolFactory::availableProtocolsForService(const ActiveService& service) {
  std::vector<VPNProtocolType> kinds = configuredProtocolsForService(service);
  std::erase_if(kinds, [](VPNProtocolType kind) {
    return !isProtocolSupportedOnCurrentPlatform(kind) || !isAllowedByRemotePolicy(kind);
  });
  return kinds;
}

bool VPNProtocolFactory::hasAnyConfiguredProtocol(const ActiveService& service) {
  return !configuredProtocolsForService(service).empty();
}

std::optional<VPNProtocolType> VPNProtocolFactory::servicePreferredProtocol(const ActiveService& service) {
  if (std::optional<VPNProtocolType> selected = kindOfId(service.selectedProtocolId())) return selected;
  return kindOfId(service.protocolId());
}

std::optional<VPNProtocolType> VPNProtocolFactory::resolvePreferredProtocol(const ActiveService& service,
                                                                            VPNProtocolType asked) {
  const std::vector<VPNProtocolType> available = availableProtocolsForService(service);
  if (isProtocolSupportedOnCurrentPlatform(asked) && contains(available, asked)) return asked;
  using T = VPNProtocolType;
  for (T kind : {T::korvel, T::wireguard, T::openvpn, T::vless, T::vlessXhttp, T::xray, T::v2ray, T::outlineVpn,
                 T::shadowsocks, T::socks5, T::ikev2Ipsec}) {
    if (contains(available, kind)) return kind;
  }
  if (available.empty()) return std::nullopt;
  return available.front();
}

int VPNProtocolFactory::compareProtocolsForDisplay(VPNProtocolType a, VPNProtocolType b) {
  if (a == b) return 0;
  const std::vector<VPNProtocolType>& leading = leadingProtocols();
  const auto ia = std::find(leading.begin(), leading.end(), a);
  const auto ib = std::find(leading.begin(), leading.end(), b);
  if (ia != leading.end() || ib != leading.end()) {
    if (ia == leading.end()) return 1;
    if (ib == leading.end()) return -1;
    return ia < ib ? -1 : 1;
  }
  const int bySortLabel = sortLabel(a).compare(sortLabel(b));
  if (bySortLabel != 0) return bySortLabel < 0 ? -1 : 1;
  if (a == VPNProtocolType::korvel) return -1;
  if (b == VPNProtocolType::korvel) return 1;
  const int byLabel = text::asciiLower(displayName(a)).compare(text::asciiLower(displayName(b)));
  return byLabel < 0 ? -1 : (byLabel > 0 ? 1 : 0);
}

std::vector<VPNProtocolType> VPNProtocolFactory::sortProtocolsForDisplay(std::vector<VPNProtocolType> types) {
  std::stable_sort(types.begin(), types.end(),
                   [](VPNProtocolType a, VPNProtocolType b) { return compareProtocolsForDisplay(a, b) < 0; });
  return types;
}

}  // namespace korvel::app
