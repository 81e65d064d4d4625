#pragma once

// SpeedTestScheduler: decides when the live tunnel's speed is measured and hands each test
// to its SpeedTestRunner. Two kinds of test:
//  - automatic: for the sample of devices the backend's percentage picks (a stable hash of
//    the device), at most once a day, 1 to 10 minutes after a connect, only on "wifi" or
//    "ethernet", never on a free-tier service;
//  - requested by the backend: the account's measurement requests, fetched at most every
//    15 minutes per account, run while a matching tunnel is up, at most 3 in 24 hours.
//
//   SpeedTestScheduler::install();                          // once, at start-up
//   SpeedTestScheduler::onConnected(serviceId, "wireguard");  // after each successful connect
//   SpeedTestScheduler::cancel();                           // stops the running test
//
// One process-wide instance (instance()), made on first use and never freed; while the
// switch enabled() is off, install and onConnected do nothing. A change of account cancels
// the running test and ends every waiting arming or poll at its next step. At most one
// scheduled test runs at a time, and none while a best-location measurement runs
// (SpeedTestGate). Nothing here reports a failure to a caller. Runs on the app's event loop.
//
// Preferences: "quality.speed.auto_cfg" ("1:<pct>"/"0:<pct>"), "quality.speed.auto_at",
// "quality.measure.poll_at.<account key>", "quality.measure.targeted_at",
// "quality.speed.done_requests" (at most 20 ids), "quality.speed.agent_runs".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/services/quality/speed/measurement_request.h"
#include "app/services/quality/speed/speed_test_request.h"
#include "app/services/quality/speed/speed_test_runner.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// A live tunnel: the protocol's backend name and the service id.
struct SpeedTestTunnel {
  std::string protocol;
  std::string serviceId;
};

// Where the VPN controller's live tunnel is read: the service whose tunnel the controller
// runs and the backend name of its running driver's protocol (none without one). The
// start-up hands the controller's own readings to install().
struct SpeedTestTunnelSource {
  std::function<std::optional<std::string>()> activeServiceId;
  std::function<std::optional<std::string>()> runningProtocol;
};

// The scheduler's outside operations; each empty one is the product's default.
struct SpeedTestSchedulerOps {
  // getMeasurementRequests for the signed-in account: the reply's body, none on failure.
  std::function<toolkit::async::Future<std::optional<json::Json>>(CurrencyTest isCurrent)> fetchMeasurementRequests;
  // VpnDiagnostics::detectNetworkType.
  std::function<toolkit::async::Future<std::string>()> detectNetworkType;
  std::function<std::optional<SpeedTestTunnel>()> liveTunnel;
  std::function<bool(const std::string& serviceId)> liveTunnelUp;
  std::function<toolkit::async::Future<std::optional<std::string>>(std::string serviceId)> cachedRegion;
  std::function<toolkit::async::Future<bool>(std::string serviceId)> cachedAutoAllowed;
  // TelemetrySampling::deviceHash.
  std::function<toolkit::async::Future<std::string>()> deviceHash;
  std::function<time::WallTime()> wallNow;
  // Waits on the app's clock.
  std::function<toolkit::async::Future<void>(time::Duration)> delay;
  // A whole number from 0 to `maxInclusive`, uniformly drawn.
  std::function<std::int64_t(std::int64_t maxInclusive)> random;
  // An access token is held (MyAPI::auth).
  std::function<bool()> signedIn;
  // The account key: the analytics owner (or "unknown") as unpadded base64url.
  std::function<std::string()> liveAccountKey;
  // The runner's own operations.
  SpeedTestRunnerOps runner;
};

class SpeedTestScheduler {
 public:
  static constexpr const char* kAutoConfigKey = "quality.speed.auto_cfg";
  static constexpr const char* kAutoAtKey = "quality.speed.auto_at";
  static constexpr const char* kPollAtKeyPrefix = "quality.measure.poll_at";
  static constexpr const char* kDoneRequestsKey = "quality.speed.done_requests";
  static constexpr const char* kAgentRunsKey = "quality.speed.agent_runs";
  static constexpr std::size_t kDoneRequestsKept = 20;
  static constexpr int kAgentRunsPerDay = 3;

  // The process's scheduler, made on first use.
  static SpeedTestScheduler& instance();
  // On in every ordinary run; fixed at first use.
  static bool enabled();

  // The start-up's call: reads the live tunnel from `source`, then instance().installHere().
  static void install(SpeedTestTunnelSource source = {});
  // The VPN controller's report of a successful connect: instance().connected(...).
  static void onConnected(const std::string& serviceId, const std::string& protocol);
  // instance().cancelTest().
  static void cancel();

  explicit SpeedTestScheduler(SpeedTestSchedulerOps ops = {}, bool enabled = SpeedTestScheduler::enabled());
  ~SpeedTestScheduler();
  SpeedTestScheduler(const SpeedTestScheduler&) = delete;
  SpeedTestScheduler& operator=(const SpeedTestScheduler&) = delete;

  // Watches the account and polls once; nothing the second time.
  void installHere();
  // The live tunnel's readings for the default _liveTunnel and _liveTunnelUp.
  void setTunnelSource(SpeedTestTunnelSource source);
  bool installed() const;
  // Starts handleConnected and returns at once.
  void connected(const std::string& serviceId, const std::string& protocol);
  // Completes once the poll and the automatic-test arming it starts have ended.
  toolkit::async::Task<void> handleConnected(std::string serviceId, std::string protocol);
  // The properties of the requested test it ran, or none.
  toolkit::async::Task<std::optional<json::Json>> pollAndRun(std::optional<SpeedTestTunnel> tunnel = std::nullopt);
  // Stops the test the scheduler runs, if any.
  void cancelTest();

  // Due when nothing is stored, the stored time lies ahead, or a day has passed since it.
  static bool _autoDue(std::optional<std::int64_t> lastMs, std::int64_t nowMs);
  // The stored times (texts) that lie 0..86399999 ms before now; other texts are dropped.
  static std::vector<std::int64_t> _recent(const std::vector<std::string>& stored, std::int64_t nowMs);
  // The account key of an analytics owner (none: "unknown").
  static std::string accountKeyOf(const std::optional<std::string>& owner);

  bool claimed() const;
  // The requests of the last poll not yet started.
  std::vector<MeasurementRequest> pendingRequests() const;
  SpeedTestRunner& runner();

  // The scheduler's state (its implementation's).
  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
