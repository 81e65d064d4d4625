#pragma once

// Inside the connection telemetry (not for other callers): the process-wide state the
// connection_events*.cpp files share, and the sending step every event goes through.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/events/connection_events.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::connection_events_detail {

// The owner an event is filed under: the owner a connect captured at its start (possibly
// none), told apart from "whoever is signed in when it is sent" (no captured owner).
struct CapturedOwner {
  std::optional<std::string> owner;
};

struct SendOptions {
  std::optional<CorporateConnectionBinding> binding;
  std::optional<CapturedOwner> owner;
  std::function<bool()> current;
};

// The open telemetry session of the tunnel the last successful connect brought up.
struct Session {
  // The attempt that opened the session: the session's events carry it as their context's
  // attempt id.
  std::string attemptId;
  std::string serviceId;
  std::string protocol;
  time::WallTime startedAt{};
  std::optional<CorporateConnectionBinding> binding;
  std::optional<CapturedOwner> owner;
  std::function<bool()> current;
};

struct AppErrorSeen {
  std::string firstSeenAt;
  int occurrenceIndex = 0;
};

struct State {
  std::optional<Session> session;
  std::optional<std::string> lastSystemDisconnected;
  std::map<std::string, time::WallTime> reconnectingSince;
  std::map<std::string, time::WallTime> reconnectingSent;
  std::map<std::string, time::WallTime> renewFailedSent;
  std::map<std::string, AppErrorSeen> appErrorsSeen;
  bool hooksInstalled = false;
};

State& state();
ConnectionEventsSources& sources();
time::WallTime now();

inline constexpr const char* kDraxo = "korvel-draxo";

// The sending step: the binding's props first (when it belongs to the event's service), the
// given properties without absent or empty-text values, the correlation properties; then
// the error metadata, and the recorder by owner. Never fails.
toolkit::async::Future<void> send(const std::string& name, const json::Json& properties, SendOptions options = {});
// send inside the diagnostic attempt of the session's connect (none: as send).
toolkit::async::Future<void> sendForAttempt(const std::string& attemptId, const std::string& name,
                                            const json::Json& properties, SendOptions options = {});
// send, after adding "network" (when known) as the last property.
toolkit::async::Future<void> sendWithNetwork(std::string name, json::Json properties, SendOptions options = {});
// The network label bounded by 2 s; none while disabled, on time-out or failure.
toolkit::async::Future<std::optional<std::string>> network();
// The engine journal bounded by 3 s; empty while disabled, on time-out or failure.
toolkit::async::Future<std::vector<std::string>> journal();
// Trimmed and cut to its first n characters; none stays none.
std::optional<std::string> cap(const std::optional<std::string>& text, std::size_t n);
// Notes a connection failure without waiting for it.
void noteConnectionFailure();
// ISO 8601 in UTC with milliseconds (and microseconds when not zero), ending in "Z".
std::string isoUtc(time::WallTime at);

// The quality monitor of the session (connection_events_quality.cpp).
void startQuality(const Session& session);
// Stops the session's monitor and gives its summary: {last error code, battery flag}.
struct QualitySummary {
  std::optional<std::string> lastErrorCode;
  std::optional<bool> batteryOptOn;
};
toolkit::async::Future<QualitySummary> finishQuality(bool finish);
// The open monitor's connect-stage properties, bounded by 3500 ms (empty object when off).
toolkit::async::Future<json::Json> connectStages();
// A short code for a carrier cause (empty when none).
std::optional<std::string> lastErrorCodeOfCause(const std::string& cause);
void resetQuality();

}  // namespace korvel::app::connection_events_detail
