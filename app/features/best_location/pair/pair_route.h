#pragma once

// The route the pair view proposes, computed from the controller's outcome on every build:
// an entry (the location the traffic reaches first, possibly at home), a main exit abroad,
// up to three more exits to pick from, the custom exits of the rule rows, and the locations
// still to buy.
//
//   PairRoute route = pairRoute(controller.outcome(), {.chosenEntry = controller.pairEntryId(),
//                                                      .chosenExit = controller.pairExitId(),
//                                                      .owned = owned, .pickedExtras = picked,
//                                                      .rows = controller.customExitRows()});
//   if (route.entry && route.exit) offer(route.exits, route.toBuy.size());
//
// Two latency records are the same location when they have the same package id.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/custom_exit.h"
#include "app/features/best_location/controller/location_latency.h"

namespace korvel::app {

struct PairRouteInputs {
  // The package ids the user chose for the legs; none until a leg was changed.
  std::optional<std::string> chosenEntry;
  std::optional<std::string> chosenExit;
  // Package ids the account owns (empty while the owned toggle treats everything as new).
  std::set<std::string> owned;
  // The extra exits the user picked, by their package's location text.
  std::set<std::string> pickedExtras;
  std::vector<CustomExitRow> rows;
};

struct PairRoute {
  std::optional<LocationLatency> entry;
  // At most four, one per country, none in the client's or the entry's country.
  std::vector<LocationLatency> exitCandidates;
  std::optional<LocationLatency> exit;
  // The exit followed by the other candidates, without the entry.
  std::vector<LocationLatency> candidates;
  // Positions 2 to 4 of the candidates, when there are at least two.
  std::vector<LocationLatency> moreExits;
  // The more exits whose location text was picked.
  std::vector<LocationLatency> pickedExtras;
  std::vector<CustomExit> customExits;
  // The exit, the picked extras and the custom exits' locations, each once, never the entry.
  std::vector<LocationLatency> exits;
  // The entry and the exits that the account does not own yet.
  std::vector<LocationLatency> toBuy;
};

// The entry proposed for an outcome: the best answering location, unless an owned one
// answers within a third of its latency (at least 25 ms) more; none when nothing answered.
std::optional<LocationLatency> entryFor(const BestLocationResult& outcome, const std::set<std::string>& owned);

// Up to four exit locations for an entry, one per country, outside the entry's and the
// client's country: the answering ones in outcome order, then unanswered ones of
// recommended countries, then of the other countries.
std::vector<LocationLatency> exitsFrom(const BestLocationResult& outcome, const LocationLatency& entry);

// The custom exits of the rows: one per row with a country whose exit package is a location
// of the outcome, in row order.
std::vector<CustomExit> customExitsOf(const std::vector<CustomExitRow>& rows, const BestLocationResult& outcome);

PairRoute pairRoute(const BestLocationResult& outcome, const PairRouteInputs& inputs);

// The package's location text, by which picked extras are remembered ("" when it has none).
std::string locationTextOf(const LocationLatency& location);

}  // namespace korvel::app
