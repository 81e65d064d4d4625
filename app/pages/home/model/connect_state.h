#pragma once

// ConnectState: what the home screen's power button and ring show. Declaration order is the
// order of a connection's life: off, starting, up, stopping.

#include <optional>
#include <string_view>

#include "app/services/protocols/connection_status.h"

namespace korvel::app {

enum class ConnectState {
  disconnect,     // tunnel down: the button offers to connect
  connecting,     // a start is under way
  connect,        // tunnel up: the button offers to disconnect
  disconnecting,  // a stop is under way
};

// The member name ("disconnect", "connecting", ...), as trace lines write it.
constexpr std::string_view connectStateName(ConnectState state) {
  switch (state) {
    case ConnectState::disconnect: return "disconnect";
    case ConnectState::connecting: return "connecting";
    case ConnectState::connect: return "connect";
    case ConnectState::disconnecting: return "disconnecting";
  }
  return "disconnect";
}

// The state a tunnel status shows; none for `unknown`, which each caller settles itself
// (keep the current state, or show connecting).
constexpr std::optional<ConnectState> connectStateFor(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::connected: return ConnectState::connect;
    case ConnectionStatus::connecting: return ConnectState::connecting;
    case ConnectionStatus::disconnecting: return ConnectState::disconnecting;
    case ConnectionStatus::disconnected: return ConnectState::disconnect;
    case ConnectionStatus::unknown: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvel::app
