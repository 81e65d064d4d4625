// Text forms of the controller's small value types.

#include "app/services/connection/connect_result.h"
#include "app/services/connection/connection_status.h"
#include "app/services/connection/disconnect_source.h"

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

std::string_view connectResultReasonName(ConnectResultReason reason) {
  switch (reason) {
    case ConnectResultReason::success: return "success";
    case ConnectResultReason::invalidConfig: return "invalidConfig";
    case ConnectResultReason::platformRejected: return "platformRejected";
    case ConnectResultReason::timeout: return "timeout";
    case ConnectResultReason::superseded: return "superseded";
    case ConnectResultReason::unknown: break;
  }
  return "unknown";
}

std::string toString(ConnectResultReason reason) {
  return "ConnectResultReason." + std::string(connectResultReasonName(reason));
}

std::string toString(const ConnectResult& result) {
  std::string text = "ConnectResult(" + std::string(connectResultReasonName(result.reason));
  if (result.detail) text += ": " + *result.detail;
  return text + ")";
}

std::string_view wireName(DisconnectSource source) {
  switch (source) {
    case DisconnectSource::user: return "user";
    case DisconnectSource::app: return "app";
    case DisconnectSource::system: return "system";
    case DisconnectSource::switching: return "switch";
    case DisconnectSource::checkReconnect: return "check_reconnect";
    case DisconnectSource::autofix: return "autofix";
    case DisconnectSource::cli: return "cli";
    case DisconnectSource::zel: break;
  }
  return "zel";
}

}  // namespace korvel::app
