#pragma once

// HttpsDownloadProbe: the download speed to a location, measured at a speed-test point that
// the backend leases for the package's region. One measurement at a time: lease, 2 MiB
// warm-up, timed download of up to 62 MiB capped at 15 s, release of the lease, the event
// "download_speed_measurement"; after a socket error or time-out during the first point's
// downloads, one more try at an alternative point. The point is trusted only through the
// certificate its lease carries. A lease whose release failed is kept and released before
// the next measurement leases again.
//
//   HttpsDownloadProbe probe({.accountScope = scope, .isCurrent = [weak] { return alive(weak); }});
//   Task<DownloadMeasurement> t = probe.measure(package, [](DownloadStage stage, std::int64_t bytes,
//                                                           time::Duration elapsed) { ... });
//   DownloadMeasurement m = co_await t;    // never fails; a failure code in m.failure
//   probe.cancel();                        // from elsewhere: ends the measurement in progress
//
// A second measure while one runs answers "release_pending" at once. Everything runs on the
// app's event loop. A point's address must be "https://<IPv4>:<port>" with the port of
// acceptedSpeedPointPort() (speed_point_port.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/best_location/probes/download_measurement.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace detail {
struct DownloadProbeState;
}

// Progress of a measurement: the stage, and for `downloading` the bytes and time so far
// (reported at most every 150 ms).
using DownloadProgress = std::function<void(DownloadStage stage, std::int64_t bytes, time::Duration elapsed)>;

// The time bounds of a measurement (the defaults are the product's; tests shorten them).
struct DownloadProbeLimits {
  // Connection time-out and idle time-out of the measurement's client; the wait for an
  // answer's head.
  time::Duration connectTimeout = std::chrono::seconds(5);
  time::Duration idleTimeout = std::chrono::seconds(5);
  time::Duration headTimeout = std::chrono::seconds(5);
  // The longest wait for the next piece of a download.
  time::Duration pieceTimeout = std::chrono::seconds(5);
  // A download stops after this long, whatever remains: the timed one, and the warm-up.
  time::Duration downloadCap = std::chrono::seconds(15);
  time::Duration warmUpCap = std::chrono::seconds(15);
  time::Duration progressEvery = std::chrono::milliseconds(150);
  // Between tries of a reservation the point service refused as busy (three in all).
  time::Duration busyPause = std::chrono::seconds(2);
};

struct HttpsDownloadProbeArgs {
  // None: captured when the probe is made.
  std::optional<AccountRequestScope> accountScope;
  // The caller's own test; empty counts as true.
  CurrencyTest isCurrent;
  DownloadProbeLimits limits;
};

class HttpsDownloadProbe {
 public:
  explicit HttpsDownloadProbe(HttpsDownloadProbeArgs args = {});
  virtual ~HttpsDownloadProbe();
  HttpsDownloadProbe(const HttpsDownloadProbe&) = delete;
  HttpsDownloadProbe& operator=(const HttpsDownloadProbe&) = delete;

  virtual toolkit::async::Task<DownloadMeasurement> measure(VpnPackage package, DownloadProgress progress = {});
  // Cancels the measurement in progress (its lease call and transfer end at once; the lease
  // is still released). The next measure starts afresh.
  virtual void cancel();

  // A measurement is running.
  bool busy() const;
  // A lease whose release failed waits to be released.
  bool releasePending() const;

 private:
  std::shared_ptr<detail::DownloadProbeState> _state;
};

}  // namespace korvel::app
