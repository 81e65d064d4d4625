#include "app/services/protocols/vpn_protocol_factory.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Kind names and profile lines are trimmed of Unicode white space and byte-order marks (a
// profile saved by an editor may begin with one), then compared in lower case.
std::string trimmedLower(std::string_view text) { return text::asciiLower(text::trimUnicodeSpace(text)); }

constexpr std::pair<std::string_view, VPNProtocolType> kAliases[] = {
    {"korvel", VPNProtocolType::korvel},
    {"amnezia-awg2", VPNProtocolType::korvel},
    {"amnezia-awg3", VPNProtocolType::korvel},
    {"amneziawg3", VPNProtocolType::korvel},
    {"amneziawg-3", VPNProtocolType::korvel},
    {"awg3", VPNProtocolType::korvel},
    {"amneziawg2", VPNProtocolType::korvel},
    {"amneziawg-2", VPNProtocolType::korvel},
    {"awg2", VPNProtocolType::korvel},
    {"korvelvpn", VPNProtocolType::korvel},
    {"wg", VPNProtocolType::wireguard},
    {"open-vpn", VPNProtocolType::openvpn},
    {"outline", VPNProtocolType::outlineVpn},
    {"outline-vpn", VPNProtocolType::outlineVpn},
    {"vless-reality", VPNProtocolType::vless},
    {"x-ray", VPNProtocolType::xray},
    {"v2-ray", VPNProtocolType::v2ray},
    {"shadow-socks", VPNProtocolType::shadowsocks},
    {"ss", VPNProtocolType::shadowsocks},
    {"hysteria2", VPNProtocolType::hysteria},
    {"hysteria", VPNProtocolType::hysteria},
    {"hy2", VPNProtocolType::hysteria},
    {"ikev2", VPNProtocolType::ikev2Ipsec},
    {"ikev2-ipsec", VPNProtocolType::ikev2Ipsec},
    {"ipsec", VPNProtocolType::ikev2Ipsec},
    {"strong-swan", VPNProtocolType::strongswan},
    {"open-connect", VPNProtocolType::openconnect},
    {"anyconnect", VPNProtocolType::openconnect},
    {"softether-openvpn", VPNProtocolType::softether},
    {"soft-ether", VPNProtocolType::softether},
    {"socks", VPNProtocolType::socks5},
    {"trust-tunnel", VPNProtocolType::trustTunnel},
};

// The sections of an INI-like profile with the keys each one sets (lower case).
struct ProfileSections {
  bool interfaceHasKey = false;
  bool interfaceHasAddress = false;
  int peers = 0;
  int completePeers = 0;
};

ProfileSections readProfile(std::string_view text) {
  ProfileSections out;
  enum class Section { none, interface, peer } section = Section::none;
  bool peerKey = false, peerAllowed = false, peerEndpoint = false;
  auto closePeer = [&] {
    if (section == Section::peer && peerKey && peerAllowed && peerEndpoint) ++out.completePeers;
    peerKey = peerAllowed = peerEndpoint = false;
  };
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trimmedLower(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line == "[interface]") {
      closePeer();
      section = Section::interface;
      continue;
    }
    if (line == "[peer]") {
      closePeer();
      section = Section::peer;
      ++out.peers;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trimmedLower(std::string_view(line).substr(0, eq));
    const bool hasValue = !trimmedLower(std::string_view(line).substr(eq + 1)).empty();
    if (!hasValue) continue;
    if (section == Section::interface) {
      if (key == "privatekey") out.interfaceHasKey = true;
      if (key == "address") out.interfaceHasAddress = true;
    } else if (section == Section::peer) {
      if (key == "publickey") peerKey = true;
      if (key == "allowedips") peerAllowed = true;
      if (key == "endpoint") peerEndpoint = true;
    }
  }
  closePeer();
  return out;
}

bool blank(const json::Json& value) {
  if (!value.is_string()) return true;
  return trimmedLower(value.get_ref<const std::string&>()).empty();
}

// Shared, free and company services offer only the Draxo kind.
bool allowsOnlyDraxo(const ActiveService& service) {
  if (service.isFree()) return true;
  const json::Json& raw = service.toJson();
  for (const char* key : {"is_shared", "shared", "is_corporate", "corporate"}) {
    auto it = raw.find(key);
    if (it != raw.end() && it->is_boolean() && it->get<bool>()) return true;
  }
  return false;
}

std::optional<VPNProtocolType> kindOfEntry(const json::Json& entry) {
  if (entry.is_string()) return VPNProtocolFactory::typeFromBackendName(entry.get_ref<const std::string&>());
  if (!entry.is_object()) return std::nullopt;
  for (const char* key : {"protocol", "type", "name", "id"}) {
    auto it = entry.find(key);
    if (it != entry.end() && it->is_string()) {
      if (auto kind = VPNProtocolFactory::typeFromBackendName(it->get_ref<const std::string&>())) return kind;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<VPNProtocolType> VPNProtocolFactory::typeFromBackendName(std::string_view text) {
  const std::string key = trimmedLower(text);
  for (const auto& [alias, type] : kAliases) {
    if (alias == key) return type;
  }
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    if (backendName(type) == key) return type;
  }
  return std::nullopt;
}

bool VPNProtocolFactory::isProtocolSupportedOnPlatform(VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::lightway:
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
    case VPNProtocolType::openconnect:
    case VPNProtocolType::pptp:
    case VPNProtocolType::trustTunnel:
      return false;
    default:
      return true;
  }
}

bool VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(VPNProtocolType type) {
  if (type == VPNProtocolType::korvelDraxo && DraxoVPNProtocol::nativeMissing()) return false;
  return isProtocolSupportedOnPlatform(type);
}

bool VPNProtocolFactory::isXrayEngineProtocol(VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::xray:
    case VPNProtocolType::v2ray:
    case VPNProtocolType::vless:
    case VPNProtocolType::vlessXhttp:
    case VPNProtocolType::shadowsocks:
    case VPNProtocolType::outlineVpn:
    case VPNProtocolType::socks5:
      return true;
    default:
      return false;
  }
}

bool VPNProtocolFactory::isValidWireGuardConfig(std::string_view text) {
  const ProfileSections profile = readProfile(text);
  return profile.interfaceHasKey && profile.interfaceHasAddress && profile.peers > 0 &&
         profile.completePeers == profile.peers;
}

std::vector<VPNProtocolType> VPNProtocolFactory::declaredProtocolsForService(const ActiveService& service) {
  std::vector<VPNProtocolType> kinds;
  auto add = [&](std::optional<VPNProtocolType> kind) {
    if (kind && std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) kinds.push_back(*kind);
  };
  const json::Json& raw = service.toJson();
  if (auto it = raw.find("config_base64"); it != raw.end() && !blank(*it)) add(VPNProtocolType::wireguard);
  for (const char* key : {"selected_protocol_id", "protocol_id"}) {
    if (auto it = raw.find(key); it != raw.end() && !blank(*it)) add(typeFromBackendName(it->get_ref<const std::string&>()));
  }
  for (const json::Json& entry : service.protocols()) add(kindOfEntry(entry));
  if (allowsOnlyDraxo(service)) std::erase_if(kinds, [](VPNProtocolType t) { return t != VPNProtocolType::korvelDraxo; });
  return sortProtocolsForDisplay(std::move(kinds));
}

std::vector<VPNProtocolType> VPNProtocolFactory::sortProtocolsForDisplay(std::vector<VPNProtocolType> types) {
  std::stable_sort(types.begin(), types.end(), [](VPNProtocolType a, VPNProtocolType b) {
    const bool aDraxo = a == VPNProtocolType::korvelDraxo;
    const bool bDraxo = b == VPNProtocolType::korvelDraxo;
    if (aDraxo != bDraxo) return aDraxo;
    return displayName(a) < displayName(b);
  });
  return types;
}

}  // namespace korvel::app
