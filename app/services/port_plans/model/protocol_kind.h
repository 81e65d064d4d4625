#pragma once

// ProtocolKind: the protocols whose server ports a service's port plan can hold, in the
// order in which a plan lists them. A kind's wire key is its member name ("draxo",
// "vlessXhttp", ...); this is the vocabulary of the protocol-ports resource only and is not
// the catalogue's VPNProtocolType.
//
//   std::optional<ProtocolKind> kind = protocolKindFromKey("wireguard");
//   label.text = displayName(*kind);          // "WireGuard"
//   body[std::string(protocolKindKey(*kind)) + ":0"] = 51820;

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace korvel::app {

enum class ProtocolKind {
  draxo,
  korvel,
  vless,
  vlessXhttp,
  hysteria,
  wireguard,
  openvpn,
  shadowsocks,
  vmess,
  lightway,
  ikev2,
};

inline constexpr std::size_t kProtocolKindCount = 11;

// Every kind in plan order.
const std::array<ProtocolKind, kProtocolKindCount>& allProtocolKinds();

// The wire key: the member name.
std::string_view protocolKindKey(ProtocolKind kind);

// The kind whose wire key equals `key` exactly (case-sensitive); none otherwise.
std::optional<ProtocolKind> protocolKindFromKey(std::string_view key);

// The name every port screen text uses for the kind ("Korvel DRAXO", "VLESS 2.0", ...).
std::string_view displayName(ProtocolKind kind);

// The recommended group of the port screens (Draxo, Korvel and VLESS); fixed in the client,
// the backend does not send it.
bool isRecommendedKind(ProtocolKind kind);

}  // namespace korvel::app
