#pragma once

// FailureSeries: repeated network failures of background requests under one recorder scope,
// reported as one "api_request_failed" event with "source": "network_series" per half hour
// instead of one event each.
//
//   FailureSeries series(scope, recorder, nowMs);
//   series.add(props, wallNow);                         // a failure folded in
//   if (auto props = series.takeWindow(false, nowMs)) recorder("api_request_failed", *props);
//
// The window's "operation" and "error_code" are the most frequent ones (ties to the first
// counted); "method" and "reason" the first seen.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

class FailureSeries {
 public:
  static constexpr std::int64_t kWindowMs = 1'800'000;

  FailureSeries(std::string scope, DiagnosticRecorder recorder, std::int64_t startedMs)
      : _scope(std::move(scope)), _recorder(std::move(recorder)), _startedMs(startedMs) {}

  const std::string& scope() const { return _scope; }
  const DiagnosticRecorder& recorder() const { return _recorder; }
  std::int64_t occurrenceCount() const { return _occurrenceCount; }

  // Folds one failure's properties in.
  void add(const json::Json& props, time::WallTime at);
  // The window's properties once half an hour passed since it started (at once when
  // forced), restarting the window; none while it holds no failure or is too young.
  std::optional<json::Json> takeWindow(bool force, std::int64_t nowMs);

 private:
  using Counts = std::vector<std::pair<std::string, std::int64_t>>;  // in the order first counted
  static void count(Counts& counts, const std::string& key);
  static std::optional<std::string> mostFrequent(const Counts& counts);

  std::string _scope;
  DiagnosticRecorder _recorder;
  std::int64_t _startedMs = 0;
  std::int64_t _occurrenceCount = 0;
  Counts _operations;
  Counts _errorCodes;
  std::optional<std::string> _method;
  std::optional<std::string> _reason;
  std::optional<time::WallTime> _firstSeenAt;
  std::optional<time::WallTime> _lastSeenAt;
};

}  // namespace korvel::app
