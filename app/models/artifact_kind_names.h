#pragma once

// The artefact kinds that come numbered: "peer_conf", "peer1_conf", "peer12_conf" (WireGuard
// profiles, one per peer) and "peer_png", "peer2_png" (their QR images).
//
//   isPeerConfKind("peer10_conf");              // true, as is "peer_conf"
//   peerConfNumber("peer10_conf") == "10";      // none for "peer_conf"

#include <optional>
#include <string_view>

namespace korvel::app {

// "peer", any number of ASCII digits, "_conf".
bool isPeerConfKind(std::string_view kind);
// "peer", any number of ASCII digits, "_png".
bool isPeerPngKind(std::string_view kind);
// The digits of "peer<digits>_conf" when there is at least one; none otherwise.
std::optional<std::string_view> peerConfNumber(std::string_view kind);

}  // namespace korvel::app
