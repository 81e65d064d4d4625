#pragma once

// The best-location test's results: one location's latency (and download measurement of the
// full check), the phases and modes of the test, and the outcome as the pages read it.
//
//   BestLocationResult result = controller.outcome();
//   if (std::optional<LocationLatency> best = result.bestEntry()) show(best->package, best->ms());
//   for (const LocationLatency& e : result.topAbroad()) ...   // at most three countries

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/probes/download_measurement.h"
#include "app/models/vpn_package_model.h"
#include "lib/time/clock.h"

namespace korvel::app {

// intro: nothing measured yet, or cancelled; done: at least one location answered; failed:
// nothing to measure, or no location answered.
enum class BestLocationPhase { intro, measuring, done, failed };
// "intro", "measuring", "done", "failed".
const char* bestLocationPhaseName(BestLocationPhase phase);

// single: one location for the whole route; entryAndExit: a pair route.
enum class BestLocationMode { single, entryAndExit };

// One location's result.
struct LocationLatency {
  VpnCountry country;
  VpnPackage package;
  // None when the location did not answer.
  std::optional<time::Duration> rtt;
  // The full check's download measurement; none when not measured.
  std::optional<DownloadMeasurement> download;
  // For a latency taken from the cache, when it was measured; none when measured in this run.
  std::optional<time::WallTime> cachedAt;

  // The latency in whole milliseconds (rounded down); 0 without one.
  int ms() const;
  // The same entry with a download measurement.
  LocationLatency withDownload(DownloadMeasurement measurement) const;
};

// The outcome of a run, sorted as the controller sorts it.
struct BestLocationResult {
  std::vector<LocationLatency> entries;
  std::optional<std::string> clientCountryId;

  // Among the entries with a latency, the one of smallest whole milliseconds (the first of
  // equal ones); none when no entry has a latency.
  std::optional<LocationLatency> bestEntry() const;
  // In order, the answering entries outside the client's country (every country when that
  // is unknown), one per country, at most three.
  std::vector<LocationLatency> topAbroad() const;
};

}  // namespace korvel::app
