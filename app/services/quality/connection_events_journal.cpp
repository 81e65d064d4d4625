// What the connection events read of the Draxo core's journal: whether the core closed the
// tunnel itself so that the app starts it again.

#include <string_view>

#include "app/services/quality/connection_events.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace {

constexpr std::string_view kRestartLine = "carrier retry closed: profile exchange kept failing temporarily";
constexpr std::string_view kReadyLine = "carrier ready";

}  // namespace

void ConnectionEvents::tunnelReconnecting(const std::string& protocol, const std::string& serviceId) {
  log::debug("connection_events", "tunnel_reconnecting service_id=" + serviceId + " protocol=" + protocol);
}

bool ConnectionEvents::draxoRestartRequestedIn(const std::vector<std::string>& lines) {
  // Newest line last: walk back to the last start of a carrier.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find(kRestartLine) != std::string::npos) return true;
    if (line->find(kReadyLine) != std::string::npos) return false;
  }
  return false;
}

}  // namespace korvel::app
