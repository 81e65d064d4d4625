#pragma once

// ConnectLabelPhase and ConnectLabelVariant: what the home screen's status views draw.
// The phase comes from the state the ring shows (the ring, the connect label and the status
// art all draw it); the variant is which connect status label stands under the ring (a line,
// a status line with a button, a card, or none).

#include <string_view>

namespace korvel::app {

enum class ConnectLabelPhase { off, connecting, on, disconnecting };

constexpr std::string_view connectLabelPhaseName(ConnectLabelPhase phase) {
  switch (phase) {
    case ConnectLabelPhase::off: return "ConnectLabelPhase.off";
    case ConnectLabelPhase::connecting: return "ConnectLabelPhase.connecting";
    case ConnectLabelPhase::on: return "ConnectLabelPhase.on";
    case ConnectLabelPhase::disconnecting: return "ConnectLabelPhase.disconnecting";
  }
  return "ConnectLabelPhase.off";
}

constexpr bool isBusyPhase(ConnectLabelPhase phase) {
  return phase == ConnectLabelPhase::connecting || phase == ConnectLabelPhase::disconnecting;
}

enum class ConnectLabelVariant { off, a, b, c };

// "ConnectLabelVariant." followed by the value's name.
std::string_view connectLabelVariantName(ConnectLabelVariant variant);

}  // namespace korvel::app
