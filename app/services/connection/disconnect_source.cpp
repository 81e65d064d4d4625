#include "app/services/connection/disconnect_source.h"

namespace korvel::app {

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
