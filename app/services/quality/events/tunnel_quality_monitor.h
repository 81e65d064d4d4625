#pragma once

// TunnelQualityMonitor: watches one Draxo tunnel session for the connection telemetry. Once
// a minute it samples the core's quality counters, adds up the session's bytes, notices
// carrier changes and sends two events through the sender it was given: "tunnel_quality"
// (a summary of the samples since the last one: about 120 s after start, then every 900 s,
// and a final one at the end) and "carrier_rehome" (carrier changes with their last cause,
// at most one a minute in the whole process). Quality reports are limited process-wide to 4
// an hour and 100 a day.
//
//   TunnelQualityMonitor monitor({.send = send, .read = readDraxoQuality,
//                                 .now = wallNow, .network = networkLabel});
//   monitor.start(serviceId);                          // at the opening of a Draxo session
//   auto stages = co_await monitor.connectStages();    // {"first_byte_ms": 812, ...}
//   std::optional<TunnelQualityEnd> end = co_await monitor.finish();   // at the disconnect
//
// Runs on the app's event loop; its 60 s timer is the current executor's. Telemetry never
// changes what it observes: a failed read is no sample, a failed send is dropped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/events/draxo_quality_sample.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

// What the disconnect event takes from a finished monitor.
struct TunnelQualityEnd {
  std::optional<bool> batteryOptOn;
  std::optional<std::string> lastErrorCode;
};

class TunnelQualityMonitor {
 public:
  static constexpr const char* kProtocol = "korvel-draxo";

  struct Functions {
    // Records one telemetry event (name, flat properties); null values are left out there.
    std::function<toolkit::async::Future<void>(std::string name, json::Json props)> send;
    // The raw quality reply (readDraxoQuality when not given).
    std::function<toolkit::async::Future<json::Json>()> read;
    // The local clock (the current executor's wall clock when not given).
    std::function<time::WallTime()> now;
    // The current network type ("wifi", "ethernet", ...), none when unknown.
    std::function<toolkit::async::Future<std::optional<std::string>>()> network;
  };

  // Quality monitoring runs in every ordinary run; the telemetry checks it before `start`.
  static inline bool enabled = true;

  TunnelQualityMonitor() : TunnelQualityMonitor(Functions{}) {}
  explicit TunnelQualityMonitor(Functions functions);
  ~TunnelQualityMonitor();
  TunnelQualityMonitor(const TunnelQualityMonitor&) = delete;
  TunnelQualityMonitor& operator=(const TunnelQualityMonitor&) = delete;

  // Stops whatever runs, then watches this service's Draxo session.
  void start(std::string serviceId);
  // One sampling round (the timer starts it every 60 s without waiting for it).
  toolkit::async::Task<void> poll();
  // Cancels the timer and forgets the session.
  void stop();
  // The final sample and report, then stop: none when nothing was watched.
  toolkit::async::Task<std::optional<TunnelQualityEnd>> finish();
  // The connect stage times of the running tunnel (empty when none can be read).
  toolkit::async::Task<std::map<std::string, std::int64_t>> connectStages();

  const std::optional<std::string>& serviceId() const { return _serviceId; }
  bool watching() const { return _serviceId.has_value(); }

  // Forgets the process-wide report times (tests).
  static void resetProcessLimits();

 private:
  toolkit::async::Task<std::optional<DraxoQualitySample>> _sample();
  void _take(const DraxoQualitySample& sample);
  toolkit::async::Task<void> _rehome(DraxoQualitySample sample);
  toolkit::async::Task<void> _flushRehome(time::WallTime at);
  static std::string _causeFrom(const std::optional<std::string>& errorCode);
  toolkit::async::Task<void> _report(bool final);
  static bool _allowQuality(time::WallTime t);
  toolkit::async::Task<std::optional<std::string>> _net();
  toolkit::async::Task<void> _pollBody(std::string serviceId);
  void _sendQuietly(std::string name, json::Json props);
  time::WallTime nowTime() const;
  DraxoQualitySample zeroSample() const;

  Functions _functions;
  std::optional<std::string> _serviceId;
  std::optional<std::string> _protocol;
  std::optional<DraxoQualitySample> _windowBase;
  std::vector<DraxoQualitySample> _window;
  std::optional<time::WallTime> _nextReport;
  std::optional<toolkit::async::Timer> _timer;
  bool _busy = false;
  bool _nativeMissing = false;
  std::optional<DraxoQualitySample> _lastTaken;
  std::int64_t _sessionRx = 0;
  std::int64_t _sessionTx = 0;
  bool _sessionCountersOk = true;
  std::optional<DraxoQualitySample> _rehomePrev;
  std::int64_t _rehomeCount = 0;
  std::optional<std::string> _rehomeCause;
  std::int64_t _rehomeGapMs = 0;
  std::optional<time::WallTime> _carriersLostAt;
  std::optional<std::string> _carriersLostCause;
  std::optional<std::string> _lastNetwork;
  std::optional<std::string> _lastErrorCode;
  std::optional<bool> _batteryOptOn;
  // Alive while this monitor exists: a tick or a running step that outlives it does nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::app
