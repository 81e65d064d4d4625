#pragma once

// BestLocationController: runs the best-location test over a catalogue — the latency of
// every measurable location, up to four at a time through one probe, reusing latencies
// measured moments ago from the same vantage, then, with the full check on, the download
// speed of the three best distinct candidates. Listeners hear of every change; the page
// reads the fields below and `outcome()`.
//
//   auto controller = std::make_shared<BestLocationController>(countries, downloadProbe, probe,
//       BestLocationControllerArgs{.clientCountryId = "ru"});
//   auto handle = controller->addScopedListener(redraw);
//   controller->setFullCheck(true);
//   toolkit::async::Future<void> run = controller->start();
//   ... controller->cancel();   // back to intro
//   controller->dispose();      // when the page goes; the creator closes the probes
//
// One run at a time. A run stops — changing nothing more — once the controller is cancelled
// or disposed, a newer start, cancel or dispose moved the generation on, or `isCurrent`
// (not disposed, the account scope is the current native session, the creator's test)
// answers false; every worker tests that after every wait. Events
// "best_location_test_started", "_finished" and "_cancelled" go to AppActionEvents; fresh
// latencies of a finished run go to LocationRttCache in one recordAll.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/custom_exit.h"
#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/probes/download_measurement.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class LocationProbe;
class HttpsDownloadProbe;

struct BestLocationControllerArgs {
  // Captured at construction when absent.
  std::optional<AccountRequestScope> accountScope;
  std::optional<std::string> clientCountryId;
  // The creator's test; absent counts as true.
  CurrencyTest isCurrent;
  // Source recorded with fresh latencies.
  std::string rttSource = LocationRttCache::kSourceBestLocation;
};

struct BestLocationStartArgs {
  // Take latencies measured moments ago from the same vantage instead of measuring again.
  bool reuse = true;
};

class BestLocationController : public toolkit::async::ChangeNotifier {
 public:
  // Latency measurements in flight at once.
  static constexpr int kParallelism = 4;
  // Download candidates of the full check.
  static constexpr int kSpeedCandidates = 3;

  // Identifies one run; replaced at every start.
  using RunToken = std::uint64_t;

  // The probes stay the creator's: it closes them after dispose.
  BestLocationController(std::vector<VpnCountry> countries, std::shared_ptr<HttpsDownloadProbe> downloadProbe,
                         std::shared_ptr<LocationProbe> probe, BestLocationControllerArgs args = {});
  ~BestLocationController() override;

  // Runs one test; the future completes when the run ends (at once when nothing was started:
  // a run in flight, disposed, or the phase still measuring after a stop).
  toolkit::async::Future<void> start(BestLocationStartArgs args = {});
  // Stops the run and returns to intro.
  void cancel();
  // Stops the run for good and drops the listeners.
  void dispose();
  // Ignored unless the phase is intro and no run is in flight.
  void setFullCheck(bool on);
  // A sorted copy of the results with the client country.
  BestLocationResult outcome() const;
  // Results taken from the cache.
  int reused() const;

  // Not disposed, the account scope current as a native session, the creator's test true.
  bool isCurrent() const;

  const std::vector<VpnCountry>& countries() const;
  const std::optional<std::string>& clientCountryId() const;
  const std::string& rttSource() const;
  LocationProbe& probe() const;
  HttpsDownloadProbe& downloadProbe() const;

  bool fullCheck() const;
  BestLocationPhase phase() const;
  // Set by the page; until then the controller acts as in single mode.
  std::optional<BestLocationMode> mode() const;
  void setMode(std::optional<BestLocationMode> mode);
  // Kept for the page, which edits them in place.
  std::vector<CustomExitRow>& customExitRows();
  std::optional<std::string>& pairEntryId();
  std::optional<std::string>& pairExitId();

  // This run's results in arrival order.
  const std::vector<LocationLatency>& results() const;
  const RttVantage& vantage() const;
  int locations() const;
  int completed() const;
  int speedPlanned() const;
  int speedDone() const;
  const std::optional<LocationLatency>& downloadEntry() const;
  std::optional<DownloadStage> downloadStage() const;
  std::int64_t downloadBytes() const;
  time::Duration downloadElapsed() const;
  RunToken runToken() const;
  int generation() const;
  // The run in flight; none when idle.
  std::optional<toolkit::async::Future<void>> running() const;
  bool cancelled() const;
  bool disposed() const;

  // The packages a run measures, with their countries, in catalogue order: a "location", a
  // "ready" count above 0 and a "probe_url".
  static std::vector<LocationLatency> targetsOf(const std::vector<VpnCountry>& countries);
  // The outcome's order: answering first; with the full check, valid downloads first and
  // faster first; then fewer milliseconds.
  static bool outcomeBefore(const LocationLatency& a, const LocationLatency& b, bool fullCheck);
  // The download candidates among the results: distinct by country (single mode, the client
  // country passed over) or by location (pair mode), best latency first, at most three.
  static std::vector<LocationLatency> speedCandidates(const std::vector<LocationLatency>& results,
                                                      std::optional<BestLocationMode> mode,
                                                      const std::optional<std::string>& clientCountryId);

  // What a run shares with the controller; it outlives the controller while a run's last
  // step is still pending, so late answers find it disposed instead of a freed controller.
  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
