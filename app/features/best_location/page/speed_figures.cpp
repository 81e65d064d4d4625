/*
 * Turns raw measurements into what the measuring views print: sorted rows, bar fractions, figures
 * with one decimal and the status of a download. The functions keep no changing state and work on
 * copies, so callers may use them during a build in any order.
 */
#include "app/features/best_location/page/speed_figures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace korvel::app {

namespace {

std::int64_t micros(time::Duration elapsed) {
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

}  // namespace

std::vector<LocationLatency> measuredRows(const std::vector<LocationLatency>& results) {
  std::vector<LocationLatency> rows = results;
  // The stable sort keeps locations with equal milliseconds in their incoming order, so tied rows
  // do not swap between rebuilds.
  std::stable_sort(rows.begin(), rows.end(), [](const LocationLatency& a, const LocationLatency& b) {
    if (a.rtt.has_value() != b.rtt.has_value()) return a.rtt.has_value();
    return a.ms() < b.ms();
  });
  // Cut after sorting, so the rows dropped are the slowest or unanswered ones.
  if (rows.size() > kMeasuredRowsShown) rows.resize(kMeasuredRowsShown);
  return rows;
}

double progressValue(int done, int total) {
  if (total <= 0) return 0;
  return std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
}

std::string oneDecimal(double value) {
  const long long tenths = std::llround(std::fabs(value) * 10);
  // The sign depends on the rounded tenths: -0.04 gives 0 tenths and prints "0.0", not "-0.0".
  std::string out = value < 0 && tenths != 0 ? "-" : "";
  out += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return out;
}

std::string mbpsText(std::int64_t bytes, time::Duration elapsed) {
  const std::int64_t us = micros(elapsed);
  if (us <= 0) return "—";
  // Bits per microsecond equal megabits per second: 33554432 * 8 / 4500000 is 59.65, printed as
  // "59.7".
  return oneDecimal(static_cast<double>(bytes) * 8 / static_cast<double>(us));
}

std::string transferredText(std::int64_t bytes, time::Duration elapsed) {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  return oneDecimal(static_cast<double>(bytes) / 1048576.0) + " MiB · " + std::to_string(seconds) + " s";
}

double downloadFraction(std::int64_t bytes) {
  return std::clamp(static_cast<double>(bytes) / static_cast<double>(kFullDownloadBytes), 0.0, 1.0);
}

SpeedStatus speedStatusOf(const DownloadMeasurement& measurement) {
  if (measurement.valid()) return {.measured = true, .reason = "speed_measured", .severity = "info"};
  static const std::map<std::string, std::string> kTexts = {
      {"busy", "speed_point_busy"},
      {"rate_limited", "speed_try_later"},
      {"connection_failed", "speed_connection_failed"},
      {"short_sample", "speed_short_sample"},
      {"release_pending", "speed_measurement_failed"},
      {"cancelled", "speed_measurement_failed"},
      {"unavailable", "speed_measurement_failed"},
  };
  if (measurement.failure) {
    auto known = kTexts.find(*measurement.failure);
    // A failure code outside the table falls through to the general text and reason, so unknown
    // codes never become part of a reason.
    if (known != kTexts.end()) {
      return {.textKey = known->second, .reason = "speed_" + *measurement.failure, .severity = "warning"};
    }
  }
  return {.textKey = "speed_measurement_failed", .reason = "speed_measurement_failed", .severity = "warning"};
}

std::vector<LocationLatency> speedSummaryRows(const BestLocationResult& outcome) {
  std::vector<LocationLatency> rows;
  for (const LocationLatency& entry : outcome.entries) {
    if (entry.download) rows.push_back(entry);
  }
  return rows;
}

}  // namespace korvel::app
