#pragma once

// What the free page's controls change in its settings. Each is applied inside one redraw;
// none waits.
//
//   chooseHomeCountry(page, policy);   // an exit that is no longer abroad resets the route
//   chooseExit(page, 21);              // [entry, 21], or [21] when 21 was the entry
//   setEntryEnabled(page, true);       // [entry at home, exit]

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/models/free_tier/free_domestic_policy.h"
#include "app/pages/free_tier/state/free_vpn_page_state.h"

namespace korvel::app {

// The home country becomes the policy; when the route's exit is then no longer valid, the
// route is cleared and the recommendations are applied again.
void chooseHomeCountry(FreeVpnPageState& page, const FreeDomesticPolicy& policy);

// The route becomes [entry, exit] (or [exit] without an entry); an exit that is the current
// entry drops the entry.
void chooseExit(FreeVpnPageState& page, std::int64_t exitCityId);

// On: the entry becomes the first available location that is not the exit, preferably one of
// the home country, before the exit. Off: no entry, the exit alone, split off, its domains and
// rules cleared.
void setEntryEnabled(FreeVpnPageState& page, bool on);

// The entry becomes `entryCityId` (0: none): the rules of the old entry follow it (or are
// removed with the split's domains when there is none any more) and the route is rebuilt.
void chooseEntry(FreeVpnPageState& page, std::int64_t entryCityId);

// The split checkbox; unchecking clears the domains and the rules.
void setSplitChecked(FreeVpnPageState& page, bool checked);

// Adds {"preset_id", "destination_city_id": the entry} while the route has two points.
void addPresetRule(FreeVpnPageState& page, const std::string& presetId);

// Removes the rule at `index` (nothing for an index out of range).
void removeSplitRule(FreeVpnPageState& page, std::size_t index);

}  // namespace korvel::app
