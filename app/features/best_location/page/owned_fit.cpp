/*
 * Picks one owned location to offer in place of a purchase, in three steps: find a candidate, drop
 * it if already listed, then compare its latency with the best.
 */
#include "app/features/best_location/page/owned_fit.h"

#include <algorithm>

namespace korvel::app {

namespace {

constexpr double kMinimumMarginMs = 40;

}  // namespace

std::optional<LocationLatency> ownedFit(const BestLocationResult& outcome, const std::vector<LocationLatency>& top,
                                        const std::set<std::string>& owned) {
  if (owned.empty() || top.empty()) return std::nullopt;
  // Only the first match counts; if it fails a later test, no other owned location is tried.
  const auto candidate = std::find_if(outcome.entries.begin(), outcome.entries.end(), [&](const LocationLatency& e) {
    if (!e.rtt || !owned.contains(e.package.id)) return false;
    return !outcome.clientCountryId || e.country.id != *outcome.clientCountryId;
  });
  if (candidate == outcome.entries.end()) return std::nullopt;
  const bool listed = std::any_of(top.begin(), top.end(),
                                  [&](const LocationLatency& e) { return e.package.id == candidate->package.id; });
  if (listed) return std::nullopt;
  // The front of the list is taken as the fastest, so top must be sorted.
  const double best = top.front().ms();
  // Best 60 allows 100; best 100 allows 150.
  const double margin = std::max(best / 2, kMinimumMarginMs);
  if (candidate->ms() > best + margin) return std::nullopt;
  return *candidate;
}

}  // namespace korvel::app
