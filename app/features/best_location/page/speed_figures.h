#pragma once

// What the measuring views say about the test and the download-speed check, as plain values:
//
//   measuredRows(controller.results())           // answered first, fewest ms first, at most 7
//   speedStatusOf(*latency.download)             // text key, reason and severity of a summary row
//   mbpsText(33554432, 4500000us)                // "59.7"
//   transferredText(33554432, 4500000us)         // "32.0 MiB · 4 s"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/probes/download_measurement.h"
#include "lib/time/clock.h"

namespace korvel::app {

inline constexpr std::size_t kMeasuredRowsShown = 7;
// The timed download's full size: the bar stands at 1 there.
inline constexpr std::int64_t kFullDownloadBytes = 62LL * 1024 * 1024;

// The locations measured so far: answered before unanswered, each group by milliseconds.
std::vector<LocationLatency> measuredRows(const std::vector<LocationLatency>& results);

// done / total, 0 while total is 0.
double progressValue(int done, int total);

// A value with one decimal, rounded half away from zero ("59.7"), whatever the C locale.
std::string oneDecimal(double value);
// bytes * 8 / elapsed microseconds with one decimal; "—" while the elapsed time is zero.
std::string mbpsText(std::int64_t bytes, time::Duration elapsed);
// Mebibytes with one decimal, " MiB · ", whole seconds (truncated), " s".
std::string transferredText(std::int64_t bytes, time::Duration elapsed);
// The bar of the timed download: bytes of the full size, 0..1.
double downloadFraction(std::int64_t bytes);

// How the download-speed summary shows one measurement.
struct SpeedStatus {
  // The measurement is valid: the speed is shown instead of a text.
  bool measured = false;
  // Translation key of the text shown when not measured.
  std::string textKey;
  // The shown notice's reason and severity.
  std::string reason;
  std::string severity;
};
SpeedStatus speedStatusOf(const DownloadMeasurement& measurement);

// The locations of the outcome that carry a download measurement, in outcome order.
std::vector<LocationLatency> speedSummaryRows(const BestLocationResult& outcome);

}  // namespace korvel::app
