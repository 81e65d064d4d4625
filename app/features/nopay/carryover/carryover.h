#pragma once

// Carryover: what a test drive hands on to the purchase that keeps its route — the places the
// test ran on (an entry and an exit for a pair route, the exit alone for a single route) by
// catalogue ids, an exit-only choice, and the user's home-direct setting. The backend sends it
// inside the trial status ("carryover"); the app keeps it in its remembered records of the test
// and writes it back under the same keys.
//
//   Carryover carried = Carryover::fromJson(status["carryover"]);
//   if (std::optional<CarryoverLocation> exit = carried.exit()) order(exit->groupId, exit->cityId);
//
// Reading never fails: a member of another type counts as absent. A text field takes a JSON
// text only; an integer field an integer, or another number cut towards zero; an id text takes
// a text as it stands and a number as the decimal text of its integer part (anything else is
// the empty text). Reading what toJson wrote gives the same record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

// The home-direct setting: traffic to the user's own country bypasses the VPN when on.
struct CarryoverDirect {
  std::string country;
  bool on = false;

  static CarryoverDirect fromJson(const json::Json& value);
  // {"country", "on"}.
  json::Json toJson() const;

  friend bool operator==(const CarryoverDirect&, const CarryoverDirect&) = default;
};

// One place of the tested route.
struct CarryoverLocation {
  // "entry" or "exit"; any role but "entry" counts as the exit.
  std::string role = "exit";
  std::string groupId;
  std::string cityId;
  std::optional<std::int64_t> packageId;
  std::string country;
  std::string countryName;
  std::string cityName;

  static CarryoverLocation fromJson(const json::Json& value);
  // All seven keys; "package_id" null when absent.
  json::Json toJson() const;

  friend bool operator==(const CarryoverLocation&, const CarryoverLocation&) = default;
};

// The catalogue ids of the exit bought alone.
struct CarryoverExitOnly {
  std::string groupId;
  std::string cityId;
  std::optional<std::int64_t> packageId;

  static CarryoverExitOnly fromJson(const json::Json& value);
  // {"group_id", "city_id", "package_id"}; "package_id" null when absent.
  json::Json toJson() const;

  friend bool operator==(const CarryoverExitOnly&, const CarryoverExitOnly&) = default;
};

struct Carryover {
  // "single" or "pair".
  std::string mode = "single";
  std::int64_t quantity = 1;
  // Members of the list that are not objects are skipped.
  std::vector<CarryoverLocation> locations;
  std::optional<CarryoverExitOnly> exitOnly;
  std::optional<CarryoverDirect> direct;

  // The first location whose role is "entry".
  std::optional<CarryoverLocation> entry() const;
  // The first location whose role is not "entry".
  std::optional<CarryoverLocation> exit() const;

  static Carryover fromJson(const json::Json& value);
  // "mode", "quantity", "locations", "exit_only", "direct"; the last two null when absent.
  json::Json toJson() const;

  friend bool operator==(const Carryover&, const Carryover&) = default;
};

}  // namespace korvel::app
