#pragma once

// The change-location page's best-location search: it owns the page's best-location
// controller and latency probe, prepares what the best-location page needs besides the
// measurement (the owned packages, the home country, the countries a custom exit may name),
// opens that page, and acts on the choice that comes back: an owned location (its split
// intent, a confirmation and the page closes), a new location (selected), or a route (its
// split intent and the plan of locations still to order). In test-drive mode the test
// drive's own best-location search runs instead.
//
//   toolkit::async::Task<void> searching = openBest(page);   // the picker's find-best action
//   co_await searching;
//   std::optional<LocationLatency> kept = keptBest(page);      // the picker's result button
//   dropBest(page);                                            // at the page's end
//
// A finished controller is kept between openings as long as no other action took the
// page's action token in between (a choice in the picker, an order, a change of location);
// opening the search again then shows the earlier results without measuring again. Taking
// a single location disposes it. Every step after a wait goes on only while the search's
// action is still the page's current one.

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "app/models/vpn_package_model.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/change_location/state/page_token.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Bounds of the preparation: the split home, the rule countries and the owned services.
inline constexpr time::Duration kBestHomeTimeout = std::chrono::seconds(5);
inline constexpr time::Duration kBestRuleCountriesTimeout = std::chrono::seconds(8);
inline constexpr time::Duration kBestOwnedTimeout = std::chrono::seconds(8);
// The failure of a preparation overtaken by another action or by the page's end.
inline constexpr const char* kBestSetupSuperseded = "Location setup superseded";

// Opens the best-location search, waits until its page is closed, and applies the choice.
// Does nothing unless the page is current and no best-location page is open.
toolkit::async::Task<void> openBest(ChangeLocationState& page);

// Disposes the page's controller, closes its probe and forgets both with their token.
void dropBest(ChangeLocationState& page);

// The first answered location of a finished controller's outcome; none otherwise.
std::optional<LocationLatency> keptBest(const ChangeLocationState& page);

// The catalogue id the controller treats as the client's country: the last country with the
// client_country mark, else the first whose flag code is "ru", else none.
std::optional<std::string> bestClientCountryId(const std::vector<VpnCountry>& countries);

// The countries a custom exit may name, loaded once per page from the split presets and
// kept (also when empty); the empty list, leaving nothing kept, on any failure, and when
// the page or the action running at the start moved on.
toolkit::async::Task<std::vector<RuleCountry>> loadRuleCountries(ChangeLocationState& page, std::string languageCode);

// The rule countries of a presets list (the "data" of "/split-tunneling/presets"): the
// presets whose id is "country:" and two upper-case letters, named for the language (else
// by their default name), sorted by name in code-point order. Throws when `data` is not a
// list of preset objects.
std::vector<RuleCountry> ruleCountriesFromPresets(const json::Json& data, const std::string& languageCode);

// The choice handlers, run by openBest under the search's action token `token` with the
// owned-package map of its preparation:
// - an owned location: with home-direct on, the split intent naming its service as the
//   entry; then the confirmation ("best_location_owned_done_title") and the page closes
//   with true;
toolkit::async::Task<void> useOwnedBest(ChangeLocationState& page, PageToken token, LocationLatency location,
                                        bool homeDirect, OwnedPackageMap owned);
// - a new location: its city selected, no error, and the pending home-direct order when
//   home-direct is on;
void pickNewBest(ChangeLocationState& page, const LocationLatency& location, bool homeDirect);
// - a route: its split intent (owned locations named by their services, others by their
//   packages, one rule per custom exit), then the locations to buy become the plan's picks
//   with the first selected; when none of them is in the catalogue, the confirmation and
//   the page closes with true.
toolkit::async::Task<void> takeBestRoute(ChangeLocationState& page, PageToken token, BestLocationPairChoice route,
                                         OwnedPackageMap owned);

}  // namespace korvel::app
