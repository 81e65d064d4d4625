#include "app/services/port_plans/model/protocol_kind.h"

namespace korvel::app {

namespace {

struct KindNames {
  ProtocolKind kind;
  std::string_view key;
  std::string_view display;
};

// In plan order, one row per member.
constexpr std::array<KindNames, kProtocolKindCount> kKinds = {{
    {ProtocolKind::draxo, "draxo", "Korvel DRAXO"},
    {ProtocolKind::korvel, "korvel", "Korvel"},
    {ProtocolKind::vless, "vless", "VLESS"},
    {ProtocolKind::vlessXhttp, "vlessXhttp", "VLESS 2.0"},
    {ProtocolKind::hysteria, "hysteria", "Hysteria 2"},
    {ProtocolKind::wireguard, "wireguard", "WireGuard"},
    {ProtocolKind::openvpn, "openvpn", "OpenVPN"},
    {ProtocolKind::shadowsocks, "shadowsocks", "Shadowsocks"},
    {ProtocolKind::vmess, "vmess", "VMess"},
    {ProtocolKind::lightway, "lightway", "Lightway"},
    {ProtocolKind::ikev2, "ikev2", "IKEv2"},
}};

const KindNames& namesOf(ProtocolKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

const std::array<ProtocolKind, kProtocolKindCount>& allProtocolKinds() {
  static const std::array<ProtocolKind, kProtocolKindCount> kinds = [] {
    std::array<ProtocolKind, kProtocolKindCount> all{};
    for (std::size_t i = 0; i < kKinds.size(); ++i) all[i] = kKinds[i].kind;
    return all;
  }();
  return kinds;
}

std::string_view protocolKindKey(ProtocolKind kind) { return namesOf(kind).key; }

std::optional<ProtocolKind> protocolKindFromKey(std::string_view key) {
  for (const KindNames& names : kKinds) {
    if (names.key == key) return names.kind;
  }
  return std::nullopt;
}

std::string_view displayName(ProtocolKind kind) { return namesOf(kind).display; }

bool isRecommendedKind(ProtocolKind kind) {
  return kind == ProtocolKind::draxo || kind == ProtocolKind::korvel || kind == ProtocolKind::vless;
}

}  // namespace korvel::app
