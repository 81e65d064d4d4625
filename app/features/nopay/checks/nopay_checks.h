#pragma once

// NopayChecks: the route checks of a test drive. A pass probes, at once and through the
// tunnel, the foreign sites (two of three must answer), the video, social and messenger
// sites and, when configured, the home country's own site, optionally with a speed probe
// beside it. The picker runs a pass for every route it brings up and decides with it; the
// engine re-checks after switches and resumes; a background pass runs every 60 s while the
// test drive goes on and reports only changes; finish() logs the test drive's summary.
//
//   NopayChecks checks({.log = feedLog, .probe = probe, .tunnelConnected = connectedQuery});
//   checks.configure("RU", true);
//   NopayCheckRun run = co_await checks.run(NopayCheckRunKind::initial, 3s);
//   checks.startBackground();  ...  checks.finish();
//
// One object for the life of the process, serving one test drive after another. Every probe
// failure is a result; nothing here throws on network trouble. Runs on the app's event loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_check_run.h"
#include "app/features/nopay/checks/nopay_check_targets.h"
#include "app/features/nopay/checks/nopay_head_probe.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

// What the checks are given; every member has a default.
struct NopayChecksDeps {
  // The test drive's monotonic time; default: the current executor's clock.
  std::function<time::Duration()> monotonic;
  // The test-drive feed's `log` (event name, properties); default: nothing is logged.
  std::function<void(const std::string& event, const json::Json& props)> log;
  // Default: an HttpNopayHeadProbe.
  std::shared_ptr<NopayHeadProbe> probe;
  // Waits for a duration; default: the executor's timer.
  std::function<toolkit::async::Future<void>(std::chrono::milliseconds)> delay;
  // Whether the native side reports the test-drive tunnel as connected; a failure counts as
  // connected. Default: connected.
  std::function<toolkit::async::Future<bool>()> tunnelConnected;
  // Default: NopayCheckTargets::instance().
  std::optional<NopayCheckTargets> targets;
};

class NopayChecks {
 public:
  static constexpr std::chrono::milliseconds kBackgroundPeriod{60000};
  static constexpr std::chrono::milliseconds kBackgroundTimeout{3000};
  static constexpr std::chrono::milliseconds kRetryDelay{2500};
  static constexpr std::chrono::milliseconds kSettle{1500};
  static constexpr std::chrono::milliseconds kFreshWindow{10000};
  static constexpr std::chrono::milliseconds kResumeHold{2000};
  static constexpr std::chrono::milliseconds kCustomTimeout{3000};

  explicit NopayChecks(NopayChecksDeps deps = {});
  ~NopayChecks();
  NopayChecks(const NopayChecks&) = delete;
  NopayChecks& operator=(const NopayChecks&) = delete;

  // Replaces the configuration; every call sets measureSpeed afresh.
  void configure(std::optional<std::string> countryCode, bool localDirect, bool measureSpeed = false);
  // The per-country check address the backend sent with the start answer's country.
  void setDirectCheckUrl(std::optional<std::string> url) { _directCheckUrl = std::move(url); }
  const std::optional<std::string>& directCheckUrl() const { return _directCheckUrl; }
  bool measureSpeed() const { return _measureSpeed; }
  // The local-direct site while local-direct is on; none otherwise.
  std::optional<std::string> directTarget() const;

  // The tunnel came up: noted (and answered) as connected-at.
  time::Duration markConnected();
  // No background pass for 2 s (the app resumed, or the user came back from checkout).
  void holdAfterResume();

  // One full pass, remembered and logged as "nopay_checks_result". With `settle` it first
  // waits until 1.5 s after connected-at. `change` and settled runs repeat a pass that looks
  // like an outage (or any failure within 10 s of connecting) once after 2.5 s; other runs
  // probe the sites with at most 2.2 s and look once more, with at most 1.2 s, at those that
  // timed out.
  toolkit::async::Task<NopayCheckRun> run(NopayCheckRunKind kind, std::chrono::milliseconds timeout,
                                          bool settle = false);

  // (Re)starts the 60 s background timer.
  void startBackground();
  // One background pass: logs only when a category's result changed.
  toolkit::async::Task<void> backgroundPass();
  // Stops the background timer and logs the summary of the runs since the last summary.
  void finish();
  // Stops the background timer.
  void dispose();

  // A site the user typed: {ok false, ms 0, err "other"} when it is no address; else one
  // probe of 3 s, logged as "nopay_custom_check" {"ok", "ms"} (never the address).
  toolkit::async::Task<NopayCheckResult> checkCustom(std::string text);

  // Trimmed, 1 to 200 characters, no whitespace; "https://" put before an address without
  // "://"; an http or https URL with a host and no user information. Else none.
  static std::optional<std::string> parseCustomAddress(const std::string& text);
  // More than one result timed out.
  static bool looksLikeOutage(const NopayCheckResults& results);

  // The memory of runs (for the summary): how many, and failures by event key.
  int rememberedRuns() const { return _runs; }
  const std::map<std::string, int>& failureCounts() const { return _fails; }

 private:
  struct Pass {
    NopayCheckResults results;
    bool retried = false;
  };

  time::Duration _now() const;
  void _log(const std::string& event, const json::Json& props) const;
  toolkit::async::Future<void> _wait(std::chrono::milliseconds duration) const;

  toolkit::async::Task<NopayCheckResult> _foreign(std::chrono::milliseconds timeout);
  toolkit::async::Task<NopayCheckResult> _single(std::string url, std::chrono::milliseconds timeout);
  toolkit::async::Task<NopayCheckResults> _pass(std::chrono::milliseconds timeout, std::chrono::milliseconds shown);
  toolkit::async::Task<Pass> _passChecked(std::chrono::milliseconds timeout);
  toolkit::async::Task<Pass> _passRelooked(std::chrono::milliseconds timeout);
  toolkit::async::Task<void> _backgroundBody();
  void _remember(const NopayCheckRun& run);

  NopayChecksDeps _deps;
  NopayCheckTargets _targets;

  std::optional<std::string> _countryCode;
  bool _localDirect = false;
  std::optional<std::string> _directCheckUrl;
  bool _measureSpeed = false;

  std::optional<time::Duration> _connectedAt;
  std::optional<time::Duration> _holdUntil;

  toolkit::async::Timer _background;
  bool _busy = false;

  std::optional<std::map<NopayCheckCategory, bool>> _last;
  int _runs = 0;
  std::map<std::string, int> _fails;
};

}  // namespace korvel::app
