// The events of the home page's tunnel health checks.

#include "app/services/quality/connection_events.h"
#include "lib/log/log.h"

namespace korvel::app {

void ConnectionEvents::tunnelNoTraffic(const std::string& action, const std::string& protocol,
                                       const std::string& serviceId, const std::optional<std::string>& trigger,
                                       std::optional<long long> nextRetrySec) {
  std::string line = "tunnel_no_traffic service_id=" + serviceId + " protocol=" + protocol + " action=" + action;
  if (trigger) line += " trigger=" + *trigger;
  if (nextRetrySec) line += " next_retry_sec=" + std::to_string(*nextRetrySec);
  log::debug("connection_events", line);
}

void ConnectionEvents::tunnelSparedOffline(const std::string& by, const std::string& deviceOffline,
                                           const std::string& protocol, const std::string& serviceId) {
  log::debug("connection_events", "tunnel_spared_offline service_id=" + serviceId + " protocol=" + protocol +
                                      " device_offline=" + deviceOffline + " by=" + by);
}

}  // namespace korvel::app
