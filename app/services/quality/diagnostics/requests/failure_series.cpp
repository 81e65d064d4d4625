/*
 * Folds failures into tallies and first or last values, and turns them into one property object
 * when the window is over. add only collects; takeWindow decides whether the window is due, builds
 * the result and empties the series for the next round. No clock is read here: the caller passes
 * the times, and nowMs must come from the same clock as the start given to the constructor.
 */
#include "app/services/quality/diagnostics/requests/failure_series.h"

#include <algorithm>

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

std::string asText(const json::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

}  // namespace

void FailureSeries::count(Counts& counts, const std::string& key) {
  // Searching a vector in order keeps the entries as they first appeared, on which the tie rule
  // rests.
  auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == key; });
  if (it == counts.end()) {
    counts.emplace_back(key, 1);
  } else {
    ++it->second;
  }
}

std::optional<std::string> FailureSeries::mostFrequent(const Counts& counts) {
  // Tallies of a: 2, b: 3, c: 3 give b, since c does not exceed it.
  const std::pair<std::string, std::int64_t>* best = nullptr;
  for (const auto& entry : counts) {
    if (best == nullptr || entry.second > best->second) best = &entry;  // ties keep the first
  }
  return best != nullptr ? std::optional<std::string>(best->first) : std::nullopt;
}

void FailureSeries::add(const json::Json& props, time::WallTime at) {
  ++_occurrenceCount;
  // field returns a reference to this null value for a missing key, so it must live as long as
  // those references are used.
  const json::Json none;
  const auto field = [&](const char* key) -> const json::Json& {
    return props.is_object() && props.contains(key) ? props.at(key) : none;
  };
  // A missing operation is tallied as empty text and can win; an error code counts only when it is
  // text.
  count(_operations, asText(field("operation")));
  if (field("error_code").is_string()) count(_errorCodes, field("error_code").get<std::string>());
  if (!_method && !field("method").is_null()) _method = asText(field("method"));
  if (!_reason && !field("reason").is_null()) _reason = asText(field("reason"));
  if (!_firstSeenAt) _firstSeenAt = at;
  _lastSeenAt = at;
}

std::optional<json::Json> FailureSeries::takeWindow(bool force, std::int64_t nowMs) {
  // Holds even when forced, and leaves the window's start where it was.
  if (_occurrenceCount == 0) return std::nullopt;
  if (!force && nowMs - _startedMs < kWindowMs) return std::nullopt;
  json::Json props = json::Json::object();
  if (auto operation = mostFrequent(_operations)) props["operation"] = *operation;
  if (_method) props["method"] = *_method;
  if (_reason) props["reason"] = *_reason;
  if (auto code = mostFrequent(_errorCodes)) props["error_code"] = *code;
  props["source"] = "network_series";
  props["ok"] = false;
  props["aggregated"] = true;
  props["occurrence_count"] = _occurrenceCount;
  props["window_ms"] = nowMs - _startedMs;
  if (_firstSeenAt) props["first_seen_at"] = time::formatIso8601(*_firstSeenAt);
  if (_lastSeenAt) props["last_seen_at"] = time::formatIso8601(*_lastSeenAt);
  // The next window starts where this one ended; window_ms had to be worked out before this.
  _startedMs = nowMs;
  _occurrenceCount = 0;
  _operations.clear();
  _errorCodes.clear();
  // add fills these only while they are empty, so a value left here would carry over into the next
  // window.
  _method.reset();
  _reason.reset();
  _firstSeenAt.reset();
  _lastSeenAt.reset();
  return props;
}

}  // namespace korvel::app
