#pragma once

// SpeedTestRunner: carries out one speed test the scheduler has claimed. It leases a
// measurement point, measures the round-trip time to it (at most 8 probes of at most 1.5 s,
// all within 9 s of the start), downloads the budget's bytes within 15 s of the start,
// gives the lease back (within 20 s; a lease that comes up to 30 s late is given back too)
// and records one "speed_test_completed" event with the outcome ("via" "tunnel").
//
//   SpeedTestRunner runner;
//   std::optional<json::Json> props = co_await runner.run(request, stillCurrent, tunnelUp);
//   runner.cancel();   // from elsewhere: the test ends "aborted", "cancelled"
//
// run never fails: every failure is a result and a reason in the event. It answers none
// (and records nothing) when the account or the caller's current-check changed before the
// end. One test at a time (the scheduler's claim sees to it). Runs on the app's event loop.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/quality/speed/speed_test_request.h"
#include "app/services/quality/speed/tunnel_speed_transport.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The runner's fixed limits (the product's defaults).
struct SpeedTestLimits {
  time::Duration whole = std::chrono::seconds(15);
  time::Duration latencyPhase = std::chrono::seconds(9);
  time::Duration probe = std::chrono::milliseconds(1500);
  int maxProbes = 8;
  time::Duration leaseGrace = std::chrono::seconds(30);
  time::Duration release = std::chrono::seconds(20);
  std::int64_t minSampleBytes = 262144;
  time::Duration minSampleDuration = std::chrono::milliseconds(50);
};

// What a test measured, for its event.
struct SpeedTestFigures {
  std::string result;
  std::optional<std::string> reason;
  std::optional<SpeedDownload> download;
  time::Duration elapsed{};
  // Round-trip times in milliseconds, in the order measured.
  std::vector<std::int64_t> rtts;
  int probesSent = 0;
};

// The runner's outside operations; each empty one is the product's default.
struct SpeedTestRunnerOps {
  // TrialOfferAnalytics::deviceId.
  std::function<toolkit::async::Future<std::string>()> deviceId;
  // A new TunnelSpeedTransport.
  std::function<std::shared_ptr<TunnelSpeedTransport>()> transport;
  // SpeedTestRunner::_record.
  std::function<void(const json::Json& props)> record;
  // reserveSpeedPoint and releaseSpeedPoint.
  std::function<toolkit::async::Task<json::Json>(ReserveSpeedPointArgs)> reserve;
  std::function<toolkit::async::Task<void>(ReleaseSpeedPointArgs)> release;
  SpeedTestLimits limits;
};

namespace detail {
struct SpeedTestRunnerState;
}

class SpeedTestRunner {
 public:
  static constexpr const char* kEvent = "speed_test_completed";
  // A region: a lower-case letter, then 1 to 24 lower-case letters, digits or hyphens.
  static constexpr const char* regionPattern = "^[a-z][a-z0-9-]{1,24}$";

  explicit SpeedTestRunner(SpeedTestRunnerOps ops = {});
  ~SpeedTestRunner();
  SpeedTestRunner(const SpeedTestRunner&) = delete;
  SpeedTestRunner& operator=(const SpeedTestRunner&) = delete;

  // The event's properties, or none when the test's account or state changed meanwhile.
  toolkit::async::Task<std::optional<json::Json>> run(SpeedTestRequest request, CurrencyTest isCurrent,
                                                      CurrencyTest isAlive);
  // Stops the running test at its next step (its lease is still given back).
  void cancel();
  bool running() const;

  static bool validRegion(const std::string& region);
  // The reason of a "no_lease" outcome for a failure of the lease request.
  static std::string _leaseReason(const std::exception_ptr& failure);
  // The cleaned property map of the event, in the documented order.
  static json::Json buildProps(const SpeedTestRequest& request, const SpeedTestFigures& figures);
  // Records "speed_test_completed" for the signed-in account; never fails.
  static void _record(const json::Json& props);

 private:
  std::shared_ptr<detail::SpeedTestRunnerState> _state;
};

}  // namespace korvel::app
