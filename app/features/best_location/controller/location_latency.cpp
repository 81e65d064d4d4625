/*
 * Answers what a page asks of measured entries: whole milliseconds, the quickest entry and a short
 * list of foreign countries. Entries without a latency are passed over, and what is returned is a
 * copy.
 */
#include "app/features/best_location/controller/location_latency.h"

#include <set>
#include <utility>

namespace korvel::app {

const char* bestLocationPhaseName(BestLocationPhase phase) {
  switch (phase) {
    case BestLocationPhase::intro:
      return "intro";
    case BestLocationPhase::measuring:
      return "measuring";
    case BestLocationPhase::done:
      return "done";
    case BestLocationPhase::failed:
      return "failed";
  }
  return "intro";
}

int LocationLatency::ms() const {
  // A latency under one millisecond also gives 0, so callers test rtt first.
  if (!rtt) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*rtt).count());
}

LocationLatency LocationLatency::withDownload(DownloadMeasurement measurement) const {
  LocationLatency out = *this;
  out.download = std::move(measurement);
  return out;
}

std::optional<LocationLatency> BestLocationResult::bestEntry() const {
  const LocationLatency* best = nullptr;
  for (const LocationLatency& entry : entries) {
    if (!entry.rtt) continue;
    // Strictly less keeps the earlier entry on a tie: 20.9 ms and 20.1 ms both count as 20.
    if (best == nullptr || entry.ms() < best->ms()) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::vector<LocationLatency> BestLocationResult::topAbroad() const {
  std::vector<LocationLatency> out;
  std::set<std::string> taken;
  for (const LocationLatency& entry : entries) {
    if (out.size() >= 3) break;
    if (!entry.rtt) continue;
    if (clientCountryId && entry.country.id == *clientCountryId) continue;
    // A failed insert means an earlier entry already stands for this country, so the order of
    // entries decides which one is shown.
    if (!taken.insert(entry.country.id).second) continue;
    out.push_back(entry);
  }
  return out;
}

}  // namespace korvel::app
