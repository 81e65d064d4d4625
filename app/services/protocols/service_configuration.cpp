// The configuration text of a service for a protocol kind: which protocol entries count for
// the kind, which artefact kinds are tried in which order, and the check each candidate must
// pass; and the service's IPv4 DNS servers for the proxy engine.

#include <algorithm>
#include <charconv>

#include "app/models/artifact_kind_names.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

using Keys = std::vector<std::string>;

// The generic artefact kinds of the kinds whose configuration is not checked beyond decoding.
const Keys kGenericKinds{"client_url_txt", "client_key_txt", "client_yaml",  "client_config_yaml", "credentials_json",
                         "client_conf",    "config_json",    "openvpn_log", "return_txt"};

// The peer profiles in the order they are tried: "peer<n>_conf" with n above 0 by number
// (then by key), then "peer_conf", then "client_conf"; blank values left out.
std::vector<std::string> orderedPeerConfigArtefacts(const ServiceProtocol& entry) {
  struct Numbered {
    std::uint64_t number;
    std::string key;
    std::string value;
  };
  const ArtefactMap artefacts = entry.effectiveArtefacts();
  std::vector<Numbered> numbered;
  for (const auto& [key, value] : artefacts) {
    const std::optional<std::string_view> digits = peerConfNumber(key);
    if (!digits || text::trimUnicodeSpace(value).empty()) continue;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), number);
    if (error != std::errc() || end != digits->data() + digits->size() || number == 0) continue;
    numbered.push_back({number, key, value});
  }
  std::sort(numbered.begin(), numbered.end(),
            [](const Numbered& a, const Numbered& b) { return a.number != b.number ? a.number < b.number : a.key < b.key; });
  std::vector<std::string> out;
  for (Numbered& n : numbered) out.push_back(std::move(n.value));
  for (const char* key : {"peer_conf", "client_conf"}) {
    const auto it = std::find_if(artefacts.begin(), artefacts.end(), [&](const auto& a) { return a.first == key; });
    if (it != artefacts.end() && !text::trimUnicodeSpace(it->second).empty()) out.push_back(it->second);
  }
  return out;
}

std::optional<std::string> firstValidPeerConfig(const ServiceProtocol& entry, VPNProtocolType type) {
  for (const std::string& candidate : orderedPeerConfigArtefacts(entry)) {
    std::optional<std::string> text = VPNProtocolFactory::decodeBase64ToString(candidate);
    if (text && VPNProtocolFactory::isValidConfigForProtocol(type, *text)) return text;
  }
  return std::nullopt;
}

bool notBlank(const std::optional<std::string>& text) { return text && !text::trimUnicodeSpace(*text).empty(); }

}  // namespace

std::vector<std::string> VPNProtocolFactory::serviceDnsServers;

std::optional<std::string> VPNProtocolFactory::_firstValidDecodedArtefact(const ServiceProtocol& entry,
                                                                          VPNProtocolType type, const Keys& keys) {
  for (const std::string& key : keys) {
    std::optional<std::string> text = decodeBase64ToString(entry.firstArtefactByKeys({key}));
    if (text && isValidConfigForProtocol(type, *text)) return text;
  }
  return std::nullopt;
}

std::optional<std::string> VPNProtocolFactory::getConfigFromProtocol(const ServiceProtocol& entry, VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::korvel:
      return firstValidPeerConfig(entry, type);
    case VPNProtocolType::wireguard: {
      std::optional<std::string> text = firstValidPeerConfig(entry, type);
      if (text) return normalizeWireGuardAddresses(*text);
      return std::nullopt;
    }
    case VPNProtocolType::korvelDraxo:
      return _firstValidDecodedArtefact(entry, type, {"config_json"});
    case VPNProtocolType::socks5:
      return _firstValidDecodedArtefact(entry, type, {"return_txt", "client_url_txt"});
    case VPNProtocolType::vlessXhttp:
      return _firstValidDecodedArtefact(entry, type, {"xhttp_client_url_txt", "vless_xhttp_client_url_txt"});
    case VPNProtocolType::shadowsocks:
    case VPNProtocolType::outlineVpn:
      return _firstValidDecodedArtefact(entry, type, {"client_key_txt", "return_txt"});
    case VPNProtocolType::vless:
    case VPNProtocolType::v2ray:
    case VPNProtocolType::xray:
      return _firstValidDecodedArtefact(entry, type, {"client_url_txt", "return_txt", "client_key_txt", "config_json"});
    case VPNProtocolType::openvpn:
      if (entry.effectiveServerImplementation() == "softether") return std::nullopt;
      return _firstValidDecodedArtefact(entry, type, {"client_ovpn", "client_conf", "openvpn_log", "return_txt"});
    case VPNProtocolType::hysteria:
    case VPNProtocolType::openconnect:
    case VPNProtocolType::pptp:
      // One artefact of the generic kinds, only decoded.
      return decodeBase64ToString(entry.firstArtefactByKeys(kGenericKinds));
    case VPNProtocolType::lightway:
      return _validatedLightwayConfig(entry);
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
      return _validatedIkeV2Artifact(entry);
    case VPNProtocolType::softether:
      return _validatedSoftEtherProfile(entry);
    case VPNProtocolType::trustTunnel:
      return _firstValidDecodedArtefact(entry, type, {"trusttunnel_config", "client_url_txt", "return_txt"});
  }
  return std::nullopt;
}

std::optional<std::string> VPNProtocolFactory::getConfigForService(const ActiveService& service, VPNProtocolType type) {
  if (!service.allowsVpnProtocol(backendName(type))) return std::nullopt;
  // XHTTP configurations travel inside VLESS entries.
  const VPNProtocolType entryKind = type == VPNProtocolType::vlessXhttp ? VPNProtocolType::vless : type;
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    if (typeFromServiceProtocol(entry) != entryKind) continue;
    std::optional<std::string> text = getConfigFromProtocol(entry, type);
    if (notBlank(text)) return _withMobileSafeMtu(type, std::move(*text));
  }
  if (type == VPNProtocolType::wireguard) {
    const std::optional<std::string> legacy = decodeBase64ToString(service.configBase64());
    if (legacy && isValidWireGuardConfig(*legacy)) return normalizeWireGuardAddresses(*legacy);
  }
  return std::nullopt;
}

std::vector<std::string> VPNProtocolFactory::ipv4DnsServers(const std::vector<std::string>& servers) {
  std::vector<std::string> out;
  for (const std::string& server : servers) {
    const std::string_view address = text::trimUnicodeSpace(server);
    if (address.starts_with("10.203.0.")) continue;
    const std::optional<toolkit::io::net::IpAddress> parsed = _parseIpLiteral(address);
    if (parsed && parsed->isV4()) out.emplace_back(address);
  }
  return out;
}

}  // namespace korvel::app
