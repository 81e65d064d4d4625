#pragma once

// NopayTunnelState: what the native side knows of the test drive's tunnel: whether this
// client owns one (`active`) and whether it is connected. `stoppedBy` and `stoppedAtMs` tell
// who stopped a tunnel that ended on its own, where the platform reports that.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace korvel::app {

struct NopayTunnelState {
  bool active = false;
  bool connected = false;
  std::optional<std::string> stoppedBy;
  std::optional<std::int64_t> stoppedAtMs;

  friend bool operator==(const NopayTunnelState&, const NopayTunnelState&) = default;
  friend std::ostream& operator<<(std::ostream& out, const NopayTunnelState& s) {
    return out << "NopayTunnelState(active=" << s.active << " connected=" << s.connected << ")";
  }
};

}  // namespace korvel::app
