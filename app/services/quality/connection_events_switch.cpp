// The protocol-switch event of the connection journal.

#include "app/services/quality/connection_events.h"
#include "lib/log/log.h"

namespace korvel::app {

void ConnectionEvents::protocolSwitched(const std::string& by, const std::string& from, const std::string& to,
                                        const std::string& serviceId) {
  if (from == to) return;
  log::debug("connection_events", "protocol_switched service_id=" + serviceId + " protocol=" + to + " from=" + from +
                                      " to=" + to + " by=" + by);
}

}  // namespace korvel::app
