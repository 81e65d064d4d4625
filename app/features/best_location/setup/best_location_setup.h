#pragma once

// What the change-location page prepares for the best-location page besides the
// measurement, and the three ways the best-location page hands the user's choice back.
//
//   BestLocationSetup setup{.ownedPackageIds = {"pkg-de-1"},
//                           .homeCountry = DirectCountry{.code = "de", .name = "Deutschland"},
//                           .ruleCountries = {{.code = "AT", .name = "Austria"}}};
//   BestLocationPickCallback onPickNew = [](const LocationLatency& pick, bool homeDirect) {...};
//   BestLocationPairCallback onPair = [](const BestLocationPairChoice& route) {...};
//
// The page never closes itself: the opener acts on the choice and closes it. Every callback
// carries the home-direct flag as it stood at the tap (the switch on and a home country
// known).

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/custom_exit.h"
#include "app/features/best_location/controller/location_latency.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// A country that a custom exit rule may name.
struct RuleCountry {
  // Upper-case two-letter code.
  std::string code;
  // Display name in the UI language.
  std::string name;

  friend bool operator==(const RuleCountry&, const RuleCountry&) = default;
};

// Immutable once handed over.
struct BestLocationSetup {
  // Ids of the packages the account already has a service in.
  std::set<std::string> ownedPackageIds;
  // The home country as the setup found it; none when unknown.
  std::optional<DirectCountry> homeCountry;
  // In the opener's order (sorted by name).
  std::vector<RuleCountry> ruleCountries;

  friend bool operator==(const BestLocationSetup&, const BestLocationSetup&) = default;
};

// One location taken in single mode: onPickNew for a location the account does not own yet,
// onUseOwned for an owned one.
using BestLocationPickCallback = std::function<void(const LocationLatency& location, bool homeDirect)>;

// A route taken in pair mode.
struct BestLocationPairChoice {
  LocationLatency entry;
  // The main exit first, then the picked extra exits and the custom exits' locations, each
  // once, never the entry.
  std::vector<LocationLatency> exits;
  bool homeDirect = false;
  // The finished custom exit rules, in row order.
  std::vector<CustomExit> customExits;
  // The entry and the exits that the account does not own yet.
  std::vector<LocationLatency> toBuy;
};

using BestLocationPairCallback = std::function<void(const BestLocationPairChoice& route)>;

}  // namespace korvel::app
