/*
 * Works out a whole route from the measured locations and the user's choices, without changing
 * either. The entry is settled first, because the exit candidates depend on its country; then come
 * the exit, the alternatives, the custom exits and finally what is still to be bought. Choices
 * that no longer match a location are passed over, so entry and exit fall back to computed ones
 * and stay unset if there are none.
 */
#include "app/features/best_location/pair/pair_route.h"

#include <algorithm>

namespace korvel::app {

namespace {

constexpr std::size_t kMaxExitCandidates = 4;
// Positions 2 to 4 of the candidate list.
constexpr std::size_t kMoreExitsEnd = 4;
// Lower bound of the allowance for an owned entry; it applies while the best entry is below 75 ms,
// where a third would be less.
constexpr double kMinOwnedMarginMs = 25;

bool samePackage(const LocationLatency& a, const LocationLatency& b) { return a.package.id == b.package.id; }

bool contains(const std::vector<LocationLatency>& list, const LocationLatency& location) {
  return std::any_of(list.begin(), list.end(), [&](const LocationLatency& e) { return samePackage(e, location); });
}

// Appends `location` unless it is the entry or already listed.
void addDistinct(std::vector<LocationLatency>& list, const LocationLatency& location,
                 const std::optional<LocationLatency>& entry) {
  if (entry && samePackage(*entry, location)) return;
  if (contains(list, location)) return;
  list.push_back(location);
}

// With no known client country every location counts as abroad.
bool abroad(const LocationLatency& location, const std::optional<std::string>& clientCountryId) {
  return !clientCountryId || location.country.id != *clientCountryId;
}

}  // namespace

std::string locationTextOf(const LocationLatency& location) { return location.package.location.value_or(""); }

// Prefers an owned entry to the best one if it is not much slower. Only the first owned location
// that answered, in list order, is weighed.
std::optional<LocationLatency> entryFor(const BestLocationResult& outcome, const std::set<std::string>& owned) {
  std::optional<LocationLatency> best = outcome.bestEntry();
  if (!best || owned.empty()) return best;
  const auto ownedEntry = std::find_if(outcome.entries.begin(), outcome.entries.end(), [&](const LocationLatency& e) {
    return e.rtt.has_value() && owned.contains(e.package.id);
  });
  if (ownedEntry == outcome.entries.end()) return best;
  // With a best of 90 ms the margin is 30, so an owned entry passes up to 120 ms; with 45 ms a
  // third is 15, the minimum of 25 applies and the limit is 70 ms.
  const double margin = std::max(best->ms() / 3.0, kMinOwnedMarginMs);
  if (ownedEntry->ms() <= best->ms() + margin) return *ownedEntry;
  return best;
}

std::vector<LocationLatency> exitsFrom(const BestLocationResult& outcome, const LocationLatency& entry) {
  std::vector<LocationLatency> exits;
  // Starting with the entry's country keeps exits out of it, and adding each taken country allows
  // one exit per country.
  std::set<std::string> seen = {entry.country.id};
  auto take = [&](const LocationLatency& location) {
    exits.push_back(location);
    seen.insert(location.country.id);
  };
  // Answered locations go first, in list order; unanswered ones only fill the places left, so the
  // result may hold fewer than four or none.
  for (const LocationLatency& location : outcome.entries) {
    if (exits.size() >= kMaxExitCandidates) return exits;
    if (!location.rtt || !abroad(location, outcome.clientCountryId) || seen.contains(location.country.id)) continue;
    take(location);
  }
  // Unanswered locations abroad: recommended countries first, then the others.
  for (const bool recommended : {true, false}) {
    for (const LocationLatency& location : outcome.entries) {
      if (exits.size() >= kMaxExitCandidates) return exits;
      if (location.rtt || !abroad(location, outcome.clientCountryId)) continue;
      if (location.country.recommended != recommended || seen.contains(location.country.id)) continue;
      take(location);
    }
  }
  return exits;
}

std::vector<CustomExit> customExitsOf(const std::vector<CustomExitRow>& rows, const BestLocationResult& outcome) {
  std::vector<CustomExit> exits;
  for (const CustomExitRow& row : rows) {
    // Half-filled rows, and rows whose package is not in the outcome, give no custom exit but stay
    // in the list.
    if (!row.countryCode || !row.exitPackageId) continue;
    const auto location = std::find_if(outcome.entries.begin(), outcome.entries.end(),
                                       [&](const LocationLatency& e) { return e.package.id == *row.exitPackageId; });
    if (location == outcome.entries.end()) continue;
    exits.push_back(CustomExit{.countryCode = *row.countryCode, .exit = *location});
  }
  return exits;
}

PairRoute pairRoute(const BestLocationResult& outcome, const PairRouteInputs& inputs) {
  PairRoute route;
  const std::vector<LocationLatency>& locations = outcome.entries;

  if (inputs.chosenEntry) {
    // A chosen entry must have answered; otherwise entryFor() decides. A chosen exit below needs
    // no answer.
    const auto chosen = std::find_if(locations.begin(), locations.end(), [&](const LocationLatency& e) {
      return e.rtt.has_value() && e.package.id == *inputs.chosenEntry;
    });
    if (chosen != locations.end()) route.entry = *chosen;
  }
  if (!route.entry) route.entry = entryFor(outcome, inputs.owned);

  if (route.entry) route.exitCandidates = exitsFrom(outcome, *route.entry);

  // The same package cannot be both ends: a chosen exit equal to the entry is ignored and the
  // first candidate takes its place.
  const bool chosenIsEntry = inputs.chosenExit && route.entry && *inputs.chosenExit == route.entry->package.id;
  if (inputs.chosenExit && !chosenIsEntry) {
    const auto chosen = std::find_if(locations.begin(), locations.end(),
                                     [&](const LocationLatency& e) { return e.package.id == *inputs.chosenExit; });
    if (chosen != locations.end()) route.exit = *chosen;
  }
  if (!route.exit) {
    for (const LocationLatency& candidate : route.exitCandidates) {
      if (route.entry && samePackage(candidate, *route.entry)) continue;
      route.exit = candidate;
      break;
    }
  }

  // The exit goes in first, so that position 0 is the current exit and the alternatives start at
  // 1.
  if (route.exit) addDistinct(route.candidates, *route.exit, route.entry);
  for (const LocationLatency& candidate : route.exitCandidates) addDistinct(route.candidates, candidate, route.entry);

  // A chosen exit outside the four candidates makes five entries; the cap then takes positions 1
  // to 3 and drops the last.
  if (route.candidates.size() >= 2) {
    const std::size_t end = std::min(route.candidates.size(), kMoreExitsEnd);
    route.moreExits.assign(route.candidates.begin() + 1, route.candidates.begin() + static_cast<std::ptrdiff_t>(end));
  }
  for (const LocationLatency& extra : route.moreExits) {
    // Extras are matched by location text, not by package id, so two with the same text are picked
    // together.
    if (inputs.pickedExtras.contains(locationTextOf(extra))) route.pickedExtras.push_back(extra);
  }

  route.customExits = customExitsOf(inputs.rows, outcome);

  // Main exit, extras and custom exits are merged in this order without repeats. A custom exit
  // equal to the entry is left out here but remains in customExits.
  if (route.exit) addDistinct(route.exits, *route.exit, route.entry);
  for (const LocationLatency& extra : route.pickedExtras) addDistinct(route.exits, extra, route.entry);
  for (const CustomExit& custom : route.customExits) addDistinct(route.exits, custom.exit, route.entry);

  // The entry comes first and cannot appear twice, since addDistinct() kept it out of the exits.
  if (route.entry && !inputs.owned.contains(route.entry->package.id)) route.toBuy.push_back(*route.entry);
  for (const LocationLatency& exit : route.exits) {
    if (!inputs.owned.contains(exit.package.id)) route.toBuy.push_back(exit);
  }
  return route;
}

}  // namespace korvel::app
