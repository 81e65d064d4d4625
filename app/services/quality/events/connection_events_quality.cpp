// The tunnel quality monitor of the telemetry session: bound to the session's binding, owner
// and still-current check, so that its events follow the session's filtering and routing.

#include <chrono>
#include <memory>

#include "app/services/quality/events/connection_events_send.h"
#include "app/services/quality/events/draxo_quality_sample.h"
#include "app/services/quality/events/tunnel_quality_monitor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app::connection_events_detail {

namespace async = toolkit::async;

namespace {

constexpr time::Duration kStagesBound = std::chrono::milliseconds(3500);

// The one monitor of the process, handed out by reference so that callers can replace it. It is
// empty until first needed and again after resetQuality.
std::shared_ptr<TunnelQualityMonitor>& current() {
  static std::shared_ptr<TunnelQualityMonitor> monitor;
  return monitor;
}

bool qualityOn() { return TunnelQualityMonitor::enabled && sources().enabled; }

// Copies binding, owner, check and attempt id out of the session, so the monitor's late events
// still belong to the session it was made for, even after that one is closed or replaced. Without
// a session the events have no binding and an empty attempt id.
std::shared_ptr<TunnelQualityMonitor> newMonitor(const std::optional<Session>& session) {
  SendOptions options;
  if (session) {
    options.binding = session->binding;
    options.owner = session->owner;
    options.current = session->current;
  }
  TunnelQualityMonitor::Functions functions;
  const std::string attemptId = session ? session->attemptId : std::string();
  functions.send = [options, attemptId](std::string name, json::Json props) {
    return sendForAttempt(attemptId, name, props, options);
  };
  functions.read = [] { return readDraxoQuality(); };
  functions.now = [] { return now(); };
  functions.network = [] { return network(); };
  return std::make_shared<TunnelQualityMonitor>(std::move(functions));
}

TunnelQualityMonitor& monitorNow() {
  if (!current()) current() = newMonitor(std::nullopt);
  return *current();
}

// Holds its own shared_ptr, so the monitor lives through the wait although current() already
// points to another.
async::Task<QualitySummary> finishTask(std::shared_ptr<TunnelQualityMonitor> monitor, bool finish) {
  QualitySummary summary;
  try {
    if (finish && monitor->watching()) {
      const async::Task<std::optional<TunnelQualityEnd>> finishing = monitor->finish();
      const std::optional<TunnelQualityEnd> end = co_await finishing;
      if (end) {
        summary.lastErrorCode = end->lastErrorCode;
        summary.batteryOptOn = end->batteryOptOn;
      }
    }
  } catch (...) {
  }
  // A block of its own, so the monitor is stopped even if finishing failed or was not asked for.
  // The summary then stays empty.
  try {
    monitor->stop();
  } catch (...) {
  }
  co_return summary;
}

async::Task<json::Json> stagesTask(std::shared_ptr<TunnelQualityMonitor> monitor) {
  json::Json props = json::Json::object();
  try {
    const async::Future<std::map<std::string, std::int64_t>> stages =
        async::timeout(monitor->connectStages().future(), kStagesBound);
    const std::map<std::string, std::int64_t> values = co_await stages;
    for (const auto& [key, value] : values) props[key] = value;
  } catch (...) {
  }
  co_return props;
}

}  // namespace

void startQuality(const Session& session) {
  try {
    monitorNow().stop();
    // Replaced for every session, also when measuring is off or the protocol is another one: the
    // new monitor is then simply not started, and the previous session's monitor is gone.
    current() = newMonitor(session);
    if (session.protocol == kDraxo && qualityOn()) current()->start(session.serviceId);
  } catch (...) {
  }
}

async::Future<QualitySummary> finishQuality(bool finish) {
  try {
    std::shared_ptr<TunnelQualityMonitor> setAside = current();
    // The exchange happens here, before any waiting, so a startQuality that comes while the old
    // monitor is finishing works on a different one and is not stopped by it.
    current() = newMonitor(std::nullopt);
    if (!setAside) return async::makeReadyFuture(QualitySummary{});
    return finishTask(std::move(setAside), finish).future();
  } catch (...) {
    return async::makeReadyFuture(QualitySummary{});
  }
}

async::Future<json::Json> connectStages() {
  if (!qualityOn()) return async::makeReadyFuture(json::Json::object());
  try {
    // Without a monitor a temporary one is asked and not stored in current().
    return stagesTask(current() ? current() : std::shared_ptr<TunnelQualityMonitor>(newMonitor(std::nullopt))).future();
  } catch (...) {
    return async::makeReadyFuture(json::Json::object());
  }
}

std::optional<std::string> lastErrorCodeOfCause(const std::string& cause) {
  try {
    // Throws when the error number in the text doesn't fit 64 bits; for telemetry that counts as
    // no code.
    return draxoLastErrorCode(cause);
  } catch (...) {
    return std::nullopt;
  }
}

void resetQuality() {
  // Stopped before the pointer is dropped, since others, such as a running finishTask, may still
  // hold the monitor.
  if (current()) current()->stop();
  current().reset();
}

}  // namespace korvel::app::connection_events_detail
