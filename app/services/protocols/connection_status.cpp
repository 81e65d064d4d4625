#include "app/services/protocols/connection_status.h"

namespace korvel::app {

std::string_view connectionStatusName(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::connecting: return "connecting";
    case ConnectionStatus::connected: return "connected";
    case ConnectionStatus::disconnecting: return "disconnecting";
    case ConnectionStatus::disconnected: return "disconnected";
    case ConnectionStatus::unknown: break;
  }
  return "unknown";
}

std::string toString(ConnectionStatus status) {
  return "ConnectionStatus." + std::string(connectionStatusName(status));
}

ConnectionStatus connectionStatusFromText(std::string_view text) {
  for (ConnectionStatus status : {ConnectionStatus::connecting, ConnectionStatus::connected,
                                  ConnectionStatus::disconnecting, ConnectionStatus::disconnected}) {
    if (connectionStatusName(status) == text) return status;
  }
  return ConnectionStatus::unknown;
}

}  // namespace korvel::app
