#pragma once

// Ordering the page's active route of picks (page.buildingPlan()): one service per pick, the
// split intent that says how traffic flows between them (entry, main exit, home-direct,
// custom exits), and the order plan that remembers the picks not ordered yet. Also the
// issuing of planned locations from free personal slots and the lookup of a catalogue
// location by package id.
//
//   toolkit::async::Task<void> ordering = orderRoute(page);   // the main button with a route
//   co_await ordering;
//   std::optional<LocationPair> where = locate(page, latency.packageId);

#include <optional>
#include <string>

#include "app/models/location_pair.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Orders the active route under a new action: free slots when there are enough of them (after
// a confirmation), else the subscription page for all picks. Does nothing without picks that
// can be ordered.
toolkit::async::Task<void> orderRoute(ChangeLocationState& page);

// Orders the planned locations from free personal slots, in plan order, until the backend has
// no free slot left; answers the number of services ordered.
toolkit::async::Task<int> issuePlannedSlots(ChangeLocationState& page);

// The first catalogue city (countries and cities in order) holding a package with this id.
std::optional<LocationPair> locate(const ChangeLocationState& page, const std::string& packageId);

// Selects the first planned location the catalogue still offers (userChose set); nothing
// changes when none matches. `loadTest` is the catalogue load's test.
toolkit::async::Task<void> selectPlannedLocation(ChangeLocationState& page, CurrencyTest loadTest);

}  // namespace korvel::app
