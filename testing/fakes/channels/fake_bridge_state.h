#pragma once

// FakeBridgeState: the runner bridge's record of the one tunnel that runs, shared by the
// fake VPN and Draxo channels as the runner's channels share it. Tests read it to see what
// the runner would believe, and may set it to stage a tunnel left by an earlier run.

#include <string>

namespace korvel::testing::fakes {

struct FakeBridgeState {
  // 0 disconnected, 1 connecting, 2 connected, 3 disconnecting.
  int engineState = 0;
  // The engine name of the tunnel that runs ("wireguard", "korvel", "openvpn", "vless",
  // "hysteria2", "korvel-draxo", ...); empty when none.
  std::string activeProtocol;

  void reset() {
    engineState = 0;
    activeProtocol.clear();
  }
  bool idle() const { return engineState == 0 && activeProtocol.empty(); }
};

// The texts of the tunnel states the runner answers.
inline const char* engineStateText(int state) {
  switch (state) {
    case 1:
      return "connecting";
    case 2:
      return "connected";
    case 3:
      return "disconnecting";
    default:
      return "disconnected";
  }
}

}  // namespace korvel::testing::fakes
