#include "app/services/analytics/journal/journal_admission.h"

#include <algorithm>

namespace korvel::app {

bool JournalAdmission::isHighVolume(std::string_view name) {
  return name == "ui_interaction" || name == "api_request_started" || name == "api_request_finished";
}

std::optional<std::string> JournalAdmission::admit(const Candidate& c) {
  if (c.aggregated) return std::nullopt;
  const bool highVolume = isHighVolume(c.name);
  if (!highVolume && !c.limited) return std::nullopt;
  std::optional<std::string> reason;
  if (highVolume && c.pendingBytes + c.lineBytes > kSoftMaximumBytes) {
    reason = "overflow";
  } else if (c.name == "ui_interaction" && !_hourly.take(c.nowMs)) {
    reason = "hourly_capped";
  } else if (c.limited && !_nameRate.take(c.name, c.nowMs, c.namePerMinute)) {
    reason = "name_rate_capped";
  } else if (highVolume && !_perSecond.take(c.nowMs)) {
    reason = "rate_capped";
  }
  if (reason) drop(c.queue, *reason, c.lineBytes);
  return reason;
}

void JournalAdmission::drop(std::string_view queue, const std::string& reason, std::int64_t bytes) {
  auto it = _drops.find(queue);
  if (it == _drops.end()) it = _drops.emplace(std::string(queue), std::vector<Drop>{}).first;
  std::vector<Drop>& drops = it->second;
  auto d = std::find_if(drops.begin(), drops.end(), [&](const Drop& x) { return x.reason == reason; });
  if (d == drops.end()) d = drops.insert(drops.end(), Drop{.reason = reason});
  d->count += 1;
  d->bytes += bytes;
}

std::vector<json::Json> JournalAdmission::takeSummaries(bool force, std::int64_t nowMs, std::string_view queue) {
  std::vector<json::Json> summaries;
  auto it = _drops.find(queue);
  if (it == _drops.end() || it->second.empty()) return summaries;
  if (!force) {
    auto last = _lastSummaries.find(queue);
    if (last != _lastSummaries.end() && nowMs - last->second < kSummaryIntervalMs) return summaries;
  }
  _lastSummaries[std::string(queue)] = nowMs;
  for (const Drop& d : it->second) {
    json::Json summary = json::Json::object();
    summary["reason"] = d.reason;
    summary["occurrence_count"] = d.count;
    summary["discarded_bytes"] = d.bytes;
    summary["ok"] = false;
    summaries.push_back(std::move(summary));
  }
  _drops.erase(it);
  return summaries;
}

std::vector<std::string> JournalAdmission::queuesWithDrops() const {
  std::vector<std::string> queues;
  for (const auto& [queue, drops] : _drops) {
    if (!drops.empty()) queues.push_back(queue);
  }
  return queues;
}

bool JournalAdmission::hasDropped() const { return !queuesWithDrops().empty(); }

}  // namespace korvel::app
