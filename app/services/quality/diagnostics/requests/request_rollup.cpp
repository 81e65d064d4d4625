/*
 * Gathers request timings by scope, operation and method and turns each group into one summary.
 * The first add opens the window; flush closes it and returns the summaries. Nothing is sent from
 * here, so the caller has to pass each result to its recorder. add flushes only when the scope
 * changes and does not test the window's age, so the caller must also call flush from time to
 * time.
 */
#include "app/services/quality/diagnostics/requests/request_rollup.h"

#include <algorithm>

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// Taken by value because sorting reorders it. An even count gives the lower middle: for 10, 20,
// 30, 40 the index is (4 - 1) / 2 = 1, thus 20.
std::int64_t median(std::vector<std::int64_t> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[(samples.size() - 1) / 2];
}

}  // namespace

std::vector<RequestRollups::Flushed> RequestRollups::add(const std::string& scope, const DiagnosticRecorder& recorder,
                                                         const std::string& operation, const std::string& method,
                                                         std::int64_t elapsedMs, std::int64_t nowMs,
                                                         time::WallTime wallNow) {
  std::vector<Flushed> flushed;
  // All entries share one scope, so the first speaks for them. The forced flush also closes the
  // window, and a new one opens below at nowMs.
  if (!_entries.empty() && _entries.front().scope != scope) flushed = flush(true, nowMs);
  if (!_started) {
    _started = true;
    _startedMs = nowMs;
  }
  // The zero bytes keep the parts apart: without them "a" + "bc" and "ab" + "c" would give the
  // same key.
  std::string key = scope;
  key += '\0';
  key += operation;
  key += '\0';
  key += method;
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Rollup& r) { return r.key == key; });
  if (it == _entries.end()) {
    _entries.push_back(Rollup{.key = key, .scope = scope, .operation = operation, .method = method, .recorder = recorder});
    // push_back may move the entries, so the iterator is taken anew.
    it = std::prev(_entries.end());
    it->firstSeenAt = wallNow;
  }
  ++it->occurrenceCount;
  it->maxElapsedMs = std::max(it->maxElapsedMs, elapsedMs);
  // Past 512 samples the count and the maximum go on, while the median rests on the first 512.
  if (it->samples.size() < kMaxSamples) it->samples.push_back(elapsedMs);
  it->lastSeenAt = wallNow;
  return flushed;
}

std::vector<RequestRollups::Flushed> RequestRollups::flush(bool force, std::int64_t nowMs) {
  if (_entries.empty() || !_started) return {};
  if (!force && nowMs - _startedMs < kWindowMs) return {};
  // Worked out before clear, which sets the start back to zero.
  const std::int64_t windowMs = nowMs - _startedMs;
  std::vector<Rollup> entries = std::move(_entries);
  clear();
  std::vector<Flushed> out;
  out.reserve(entries.size());
  for (Rollup& r : entries) {
    const std::int64_t p50 = median(r.samples);
    out.push_back(Flushed{
        .recorder = std::move(r.recorder),
        .props = json::Json{{"operation", r.operation},
                            {"method", r.method},
                            {"ok", true},
                            {"aggregated", true},
                            {"occurrence_count", r.occurrenceCount},
                            {"elapsed_ms", p50},
                            {"elapsed_p50_ms", p50},
                            {"elapsed_max_ms", r.maxElapsedMs},
                            {"window_ms", windowMs},
                            {"first_seen_at", time::formatIso8601(r.firstSeenAt)},
                            {"last_seen_at", time::formatIso8601(r.lastSeenAt)}},
    });
  }
  return out;
}

void RequestRollups::clear() {
  _entries.clear();
  _started = false;
  _startedMs = 0;
}

}  // namespace korvel::app
