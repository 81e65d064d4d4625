#pragma once

// The order plan: the locations the user chose to order but has not ordered yet, kept in the
// preference "best_location_plan_v1" for the signed-in account for 14 days. The
// change-location page writes it when it orders a route (the locations after the first) and
// opens on the next planned location; a location leaves the plan once it is ordered.
//
//   co_await BestLocationPlan::save({{.country = "12", .city = "frankfurt"}}, isCurrent);
//   std::vector<PlannedLocation> plan = co_await BestLocationPlan::load(isCurrent);
//   co_await BestLocationPlan::taken("12", "frankfurt", isCurrent);
//
// The stored value is {"owner" (only when the account's owner is known), "at" (UTC, ISO
// 8601), "locations": [{"country", "city"}, ...]}; an empty plan removes the key. A plan of
// another account reads as empty and stays; an older one than 14 days, or a damaged value, is
// removed and reads as empty. The three operations run one at a time in the order they were
// called. `isCurrent` is the caller's test of whether it still wants the result (empty: yes):
// once it answers false nothing more is written or removed and load answers an empty plan.
// Time and owner come from LocalStoreContext.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// One planned location: a catalogue country id and a city id in it, both non-empty.
struct PlannedLocation {
  std::string country;
  std::string city;

  // {"country", "city"}.
  json::Json toJson() const;
  // A planned location only for an object whose "country" and "city" are non-empty texts.
  static std::optional<PlannedLocation> fromJson(const json::Json& value);

  friend bool operator==(const PlannedLocation&, const PlannedLocation&) = default;
};

class BestLocationPlan {
 public:
  static constexpr std::string_view kPreferenceKey = "best_location_plan_v1";
  // A plan older than this is dropped (exactly this old still counts).
  static constexpr std::int64_t kMaxAgeSeconds = 14 * 24 * 60 * 60;
  // A stored value larger than this is treated as damaged (a plan holds at most a route of
  // twenty locations).
  static constexpr std::size_t kMaxStoredBytes = 64 * 1024;

  // Replaces the plan (an empty list clears it).
  static toolkit::async::Future<void> save(std::vector<PlannedLocation> locations, CurrencyTest isCurrent);
  // The stored plan in order, or an empty list.
  static toolkit::async::Future<std::vector<PlannedLocation>> load(CurrencyTest isCurrent);
  // Removes the first planned location with this country id and city id and stores the rest;
  // writes nothing when there is none.
  static toolkit::async::Future<void> taken(std::string country, std::string city, CurrencyTest isCurrent);
};

}  // namespace korvel::app
