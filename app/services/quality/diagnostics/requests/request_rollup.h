#pragma once

// RequestRollups: the window in which quick successful background requests are counted
// instead of reported one by one. One roll-up per recorder scope, operation and method;
// a window holds one scope only (a request of another scope flushes the window first).
//
//   RequestRollups rollups;
//   std::vector<RequestRollups::Flushed> out = rollups.add(scope, recorder, "/api/x", "GET", 120, nowMs, wallNow);
//   out = rollups.flush(/*force=*/false, nowMs);   // empty until ten minutes passed
//
// Each flushed roll-up is an "api_request_finished" event with "aggregated": true, the
// count, the median of at most 512 kept samples (as "elapsed_ms" and "elapsed_p50_ms"), the
// maximum, the window's length and the first and last times seen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

class RequestRollups {
 public:
  static constexpr std::int64_t kWindowMs = 600'000;
  static constexpr std::size_t kMaxSamples = 512;

  struct Flushed {
    DiagnosticRecorder recorder;
    json::Json props;
  };

  // Adds one request; answers what had to be flushed first (a window of another scope).
  std::vector<Flushed> add(const std::string& scope, const DiagnosticRecorder& recorder, const std::string& operation,
                           const std::string& method, std::int64_t elapsedMs, std::int64_t nowMs, time::WallTime wallNow);
  // The window's roll-ups once ten minutes passed since it opened (at once when forced);
  // the window closes.
  std::vector<Flushed> flush(bool force, std::int64_t nowMs);
  bool empty() const { return _entries.empty(); }
  void clear();

 private:
  struct Rollup {
    std::string key;
    std::string scope;
    std::string operation;
    std::string method;
    DiagnosticRecorder recorder;
    std::vector<std::int64_t> samples;
    std::int64_t occurrenceCount = 0;
    std::int64_t maxElapsedMs = 0;
    time::WallTime firstSeenAt{};
    time::WallTime lastSeenAt{};
  };

  std::vector<Rollup> _entries;  // in insertion order; few keys per window
  bool _started = false;
  std::int64_t _startedMs = 0;
};

}  // namespace korvel::app
