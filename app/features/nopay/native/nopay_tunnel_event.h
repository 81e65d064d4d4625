#pragma once

// NopayTunnelEvent: one change of the test drive's tunnel as the native side reports it.
//
//   NopayTunnelStateChanged{connected}   the tunnel came up or went down
//   NopayTunnelSelfStopped{leftSec, by}  it stopped without this client asking
//   NopayTunnelPermission{shown}         an operating-system permission prompt opened or closed
//
// The runner's native side only ever reports state changes; the other two exist for sides
// that can see them.
//
//   if (const auto* change = std::get_if<NopayTunnelStateChanged>(&event)) ...

#include <cstdint>
#include <string>
#include <variant>

namespace korvel::app {

struct NopayTunnelStateChanged {
  bool connected = false;
  friend bool operator==(const NopayTunnelStateChanged&, const NopayTunnelStateChanged&) = default;
};

struct NopayTunnelSelfStopped {
  std::int64_t leftSec = 0;
  std::string by;
  friend bool operator==(const NopayTunnelSelfStopped&, const NopayTunnelSelfStopped&) = default;
};

struct NopayTunnelPermission {
  bool shown = false;
  friend bool operator==(const NopayTunnelPermission&, const NopayTunnelPermission&) = default;
};

using NopayTunnelEvent = std::variant<NopayTunnelStateChanged, NopayTunnelSelfStopped, NopayTunnelPermission>;

}  // namespace korvel::app
