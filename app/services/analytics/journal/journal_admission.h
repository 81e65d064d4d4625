#pragma once

// JournalAdmission: the caps that keep high-volume and rate-limited event names from
// flooding the diagnostic journal, and the record of what they refused, reported per queue
// as "diagnostic_storage_failed" summaries.
//
//   std::optional<std::string> reason = admission.admit({.name = "ui_interaction", ...});
//   if (reason) { ...drop...; }
//   for (json::Json& summary : admission.takeSummaries(false, nowMs, queue)) append(summary);
//
// Refusal reasons: "overflow" (a high-volume name while the queue holds more than 20 MiB
// pending), "hourly_capped" ("ui_interaction" past 5,000 in a clock hour), "name_rate_capped"
// (a limited name past its per-minute limit), "rate_capped" (the high-volume names past 50 in
// a second). An aggregated event passes every cap. Every window consulted counts the event,
// even when a later step refuses it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/analytics/journal/name_rate.h"
#include "app/services/analytics/journal/rate_window.h"
#include "lib/json/json.h"

namespace korvel::app {

class JournalAdmission {
 public:
  static constexpr std::int64_t kSoftMaximumBytes = 20 * 1024 * 1024;
  static constexpr std::int64_t kSummaryIntervalMs = 60'000;

  // "ui_interaction", "api_request_started" and "api_request_finished".
  static bool isHighVolume(std::string_view name);

  struct Candidate {
    std::string_view name;
    std::string_view queue;
    std::int64_t nowMs = 0;
    // The event's own "aggregated" property is true.
    bool aggregated = false;
    std::int64_t lineBytes = 0;
    // The queue's pending bytes (only looked at for a high-volume name).
    std::int64_t pendingBytes = 0;
    // The name is in the telemetry caps' limited set, and the current per-name limit.
    bool limited = false;
    std::int64_t namePerMinute = 0;
  };

  // None when the event may be written, else the reason it is dropped (counted in the
  // queue's drops).
  std::optional<std::string> admit(const Candidate& candidate);

  // The queue's drop summaries ({"reason", "occurrence_count", "discarded_bytes", "ok": false}
  // per reason, in order of first refusal), and the drops cleared; none when the queue has no
  // drops, or when not forced and its last summaries are less than 60 s old.
  std::vector<json::Json> takeSummaries(bool force, std::int64_t nowMs, std::string_view queue);
  std::vector<std::string> queuesWithDrops() const;
  bool hasDropped() const;

 private:
  struct Drop {
    std::string reason;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
  };
  void drop(std::string_view queue, const std::string& reason, std::int64_t bytes);

  RateWindow _perSecond{50, 1'000};
  RateWindow _hourly{5'000, 3'600'000};
  NameRate _nameRate;
  std::map<std::string, std::vector<Drop>, std::less<>> _drops;
  std::map<std::string, std::int64_t, std::less<>> _lastSummaries;
};

}  // namespace korvel::app
