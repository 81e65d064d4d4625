// The stuck-connect event of the connecting watchdog.

#include "app/services/quality/connection_events.h"
#include "lib/log/log.h"

namespace korvel::app {

void ConnectionEvents::connectStuck(const std::string& protocol, std::optional<int> reconnectInPlaceSeconds,
                                    bool retry, const std::optional<std::string>& serviceId, int boundSeconds) {
  std::string line = "connect_stuck service_id=" + serviceId.value_or("") + " protocol=" + protocol +
                     " timeout_s=" + std::to_string(boundSeconds) + " retry=" + (retry ? "true" : "false");
  if (reconnectInPlaceSeconds) line += " reconnecting_s=" + std::to_string(*reconnectInPlaceSeconds);
  log::debug("connection_events", line);
}

}  // namespace korvel::app
