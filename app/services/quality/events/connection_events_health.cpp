// The events of the home page's tunnel health checks and of its connecting watchdog.

#include <algorithm>

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"

namespace korvel::app {

using namespace connection_events_detail;

namespace {

// Bounds only the number reported in the event; the retry itself is not touched here.
constexpr long long kMaxRetrySec = 1048576;

}  // namespace

void ConnectionEvents::tunnelNoTraffic(const std::string& action, const std::string& protocol,
                                       const std::string& serviceId, const std::optional<std::string>& trigger,
                                       std::optional<long long> nextRetrySec) {
  try {
    // Counted as a connection failure as well as reported; tunnelSparedOffline below sends its
    // event without this step.
    noteConnectionFailure();
    json::Json props = json::Json::object();
    props["service_id"] = serviceId;
    props["protocol"] = protocol;
    props["action"] = action;
    if (trigger) props["trigger"] = *trigger;
    // The value is forced into 0 to kMaxRetrySec, so -5 is reported as 0 and 2000000 as 1048576.
    // Without a next retry the property is left out, which differs from a retry in 0 seconds.
    if (nextRetrySec) props["next_retry_sec"] = std::clamp(*nextRetrySec, 0LL, kMaxRetrySec);
    sendWithNetwork("tunnel_no_traffic", std::move(props)).ignore();
  } catch (...) {
  }
}

void ConnectionEvents::tunnelSparedOffline(const std::string& by, const std::string& deviceOffline,
                                           const std::string& protocol, const std::string& serviceId) {
  try {
    sendWithNetwork("tunnel_spared_offline", {{"service_id", serviceId},
                                              {"protocol", protocol},
                                              {"device_offline", deviceOffline},
                                              {"by", by}})
        .ignore();
  } catch (...) {
  }
}

void ConnectionEvents::connectStuck(const std::string& protocol, std::optional<int> reconnectingSeconds, bool retried,
                                    const std::optional<std::string>& serviceId, int waitedSeconds) {
  try {
    noteConnectionFailure();
    json::Json props = json::Json::object();
    // A connect without a known service gives an empty text here, and the sending step drops empty
    // texts, so the event then has no service_id.
    props["service_id"] = serviceId.value_or("");
    props["protocol"] = protocol;
    props["waited_sec"] = waitedSeconds;
    props["retried"] = retried;
    // Present only when the caller knows how long the tunnel has been reconnecting; waited_sec is
    // there in either case.
    if (reconnectingSeconds) props["reconnecting_sec"] = *reconnectingSeconds;
    sendWithNetwork("connect_stuck", std::move(props)).ignore();
  } catch (...) {
  }
}

void ConnectionEvents::protocolSwitched(const std::string& by, const std::string& from, const std::string& to,
                                        const std::string& serviceId) {
  // Choosing the protocol already in use is no switch and sends nothing.
  if (from == to) return;
  try {
    // The event is filed under the new protocol: "protocol" and "to" hold the same value, and the
    // old one is found only in "from".
    send("protocol_switched", {{"service_id", serviceId}, {"protocol", to}, {"from", from}, {"to", to}, {"by", by}})
        .ignore();
  } catch (...) {
  }
}

}  // namespace korvel::app
