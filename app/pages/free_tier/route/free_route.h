#pragma once

// The free page's route rules, on its state: the recommendations a page without a saved
// configuration starts from, applying a saved configuration, the split rules a connect
// sends, the Russian entry mode and the route's label.
//
//   applyRecommendations(page);                          // home country, entry, exit
//   applySaved(page, configData);                        // route, home country, rules
//   std::optional<std::vector<json::Json>> rules = rulesOrNull(page);   // none: invalid
//
// None of them waits or draws: callers apply them inside one update.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "lib/json/json.h"

namespace korvel::app {

// The Russian entry city mode of a stored or chosen text: trimmed and lower-cased when it is
// one of "auto", "mow", "led", "ovb"; "auto" otherwise.
std::string normalizeRuEntryCityMode(std::string_view text);
// Whether the text names a mode (after trimming and lower-casing).
bool isRuEntryCityMode(std::string_view text);

// The recommended home country and entry, and a default exit when the route is empty: a
// home country with free locations starts with a two-point route.
void applyRecommendations(FreeVpnPageState& page);

// Applies the data of a saved free configuration: its revision, its cities (as loaded, and
// as the route when they are one or two known cities), its home country, its direct domains
// and other split rules; then the saved baseline is the current settings.
void applySaved(FreeVpnPageState& page, const json::Json& saved);

// The split rules a connect sends: a copy of the other rules followed, with domains, by the
// entry's direct-domains rule. None when the domains are not valid host names, when there are
// domains without a two-point route, or when a rule names a city outside the route.
std::optional<std::vector<json::Json>> rulesOrNull(const FreeVpnPageState& page);

// Every split rule whose "destination_city_id" is `from` gets `to`.
void moveRulesToEntry(FreeVpnPageState& page, std::int64_t from, std::int64_t to);

// An available location of the home country exists that is not a route point.
bool homeLocationOutsideRoute(const FreeVpnPageState& page);

// The labels of the route's locations (trimmed, those without a location or label skipped)
// joined with " — "; none when nothing remains.
std::optional<std::string> savedRouteLabel(const FreeVpnPageState& page);

// The "·"-separated label's last part (parts trimmed) when it has two or more and that part
// is not empty: the city of "Germany · Frankfurt".
std::optional<std::string> cityOfLabel(const std::string& label);

}  // namespace korvel::app
