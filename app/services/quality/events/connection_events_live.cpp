// The events of a live tunnel that reconnects by itself and comes back.

#include <chrono>

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace connection_events_detail;

namespace {

// The shortest time between two tunnel_reconnecting events of one service.
constexpr time::Duration kReconnectingEvery = std::chrono::seconds(120);

// The open session's binding when it belongs to the service.
std::optional<CorporateConnectionBinding> bindingOf(const std::string& serviceId) {
  const std::optional<Session>& session = state().session;
  // An open session of another service yields none, so that an event is not sent under a binding
  // that isn't its own.
  if (!session || !session->binding || session->binding->serviceId != serviceId) return std::nullopt;
  return session->binding;
}

}  // namespace

void ConnectionEvents::tunnelDown(const std::string& protocol, const std::string& serviceId,
                                  const std::string& reason) {
  // The reason is the line's last field; it stays on its line.
  std::string oneLine = scrub(reason);
  // Line breaks become spaces after scrubbing; otherwise a reason of several lines would spread
  // over the log and its tail would lose the tunnel_down prefix.
  for (char& c : oneLine) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  log::debug("connection_events", "tunnel_down service_id=" + serviceId + " protocol=" + protocol + " reason=" + oneLine);
  // The tunnel is on its way back by itself: its restore is reported with the gap.
  try {
    // try_emplace keeps a mark that is already there, so repeated drops before the tunnel returns
    // don't shorten the gap.
    state().reconnectingSince.try_emplace(serviceId, now());
  } catch (...) {
  }
}

void ConnectionEvents::tunnelReconnecting(const std::string& protocol, const std::string& serviceId) {
  try {
    State& s = state();
    const std::optional<CorporateConnectionBinding> binding = bindingOf(serviceId);
    const time::WallTime at = now();
    s.reconnectingSince[serviceId] = at;
    const auto sent = s.reconnectingSent.find(serviceId);
    // An event sent at 10:00:00 silences one at 10:01:59, while one at 10:02:00 goes out. If the
    // clock was set back, at lies before the stored time and the event is sent instead of waiting
    // for the clock to catch up.
    if (sent != s.reconnectingSent.end() && at >= sent->second && at - sent->second < kReconnectingEvery) {
      // Without the mark the following tunnelRestored finds nothing and stays silent too, so a
      // throttled reconnect doesn't produce a restore event on its own.
      s.reconnectingSince.erase(serviceId);
      return;
    }
    s.reconnectingSent[serviceId] = at;
    json::Json props = json::Json::object();
    props["service_id"] = serviceId;
    if (binding) props["source"] = "system";
    props["protocol"] = protocol;
    sendWithNetwork("tunnel_reconnecting", std::move(props), {.binding = binding}).ignore();
  } catch (...) {
  }
}

void ConnectionEvents::tunnelRestored(const std::string& protocol, const std::string& serviceId) {
  try {
    State& s = state();
    const auto since = s.reconnectingSince.find(serviceId);
    // No mark means that no drop or reconnect was noted, or that it was already reported.
    if (since == s.reconnectingSince.end()) return;
    const time::WallTime began = since->second;
    // Removed before sending, so one mark gives at most one restore event. The start time is
    // copied first, because erase invalidates the iterator.
    s.reconnectingSince.erase(since);
    const std::optional<CorporateConnectionBinding> binding = bindingOf(serviceId);
    json::Json props = json::Json::object();
    props["service_id"] = serviceId;
    if (binding) props["source"] = "system";
    props["protocol"] = protocol;
    // Whole seconds, cut and not rounded: a gap of 61.9 s is reported as 61.
    props["gap_sec"] = std::chrono::duration_cast<std::chrono::seconds>(now() - began).count();
    sendWithNetwork("tunnel_restored", std::move(props), {.binding = binding}).ignore();
  } catch (...) {
  }
}

}  // namespace korvel::app
