#pragma once

// ConnectLabelPhase: the phase every status view of the home screen draws (the ring, the
// connect label, the status art), from the state the ring shows.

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

}  // namespace korvel::app
