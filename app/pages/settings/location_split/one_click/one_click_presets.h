#pragma once

// The location split page's one-click shortcuts: the preset chips under the rules and the
// domestic-direct card. Each turns a built-in preset into a custom preset of the working
// configuration (or uses the backend's country preset when the catalogue has one) and adds or
// moves its rule, in one state change of the page.
//
//   for (const SplitTunnelPreset* preset : visibleOneClickPresets(page, "en")) chip(*preset);
//   applyOneClickRoutingPreset(page, *preset);
//   toggleRuDirectPreset(page);
//
// The domestic country is Russia: a service is domestic when its flag, trimmed and lower-cased,
// is "ru".

#include <optional>
#include <string>
#include <vector>

#include "app/models/location_split_config.h"
#include "app/models/active_service.h"

namespace korvel::app {

class LocationSplitPageState;
struct SplitTunnelPreset;

inline constexpr const char* kRuDirectPresetId = "custom:ru_banks_marketplaces_direct";
inline constexpr const char* kCountryRuPresetId = "country:RU";
inline constexpr const char* kCountryIrPresetId = "country:IR";

// True when the service's flag, trimmed and lower-cased, is "ru".
bool isDomesticService(const ActiveService& service);

// The first non-domestic service's id, else the first service's; none for an empty list.
std::optional<std::string> pickViaVpnPresetDestination(const ActiveServiceList& services);

// Puts a rule for the preset at the top of the rules (replacing its other rules), routed
// through the others destination or the entry when that service is not domestic, else through
// pickViaVpnPresetDestination of the services, else the entry, else "direct".
void applyViaVpnOneClickRule(LocationSplitConfig& config, const std::string& presetId,
                             const ActiveServiceList& services);

// The custom preset made of a built-in preset: id "custom:" + its id, the given name, its
// targets split into canonical networks and normalised domains (first occurrences only).
TrafficPreset customPresetOf(const SplitTunnelPreset& preset, std::string name);

// Puts the preset into the configuration: in place of the one with its id, else at the end.
void placePreset(LocationSplitConfig& config, TrafficPreset preset);

// The chips shown, in order: the recommended presets, the Iranian one only for a Persian
// interface, an Iranian catalogue preset or an Iranian rule.
std::vector<const SplitTunnelPreset*> visibleOneClickPresets(const LocationSplitPageState& page,
                                                             const std::string& language);

// Adds the chip's custom preset and its rule (one state change).
void applyOneClickRoutingPreset(LocationSplitPageState& page, const SplitTunnelPreset& preset);

// Some rule sends "country:RU" or the domestic custom preset directly.
bool isRuDirectPresetActive(const LocationSplitPageState& page);
// "country:RU" is a preset of the catalogue or of the working configuration.
bool hasCountryRuCatalogPreset(const LocationSplitPageState& page);
// Switches the domestic-direct rule on or off (one state change); nothing while saving.
void toggleRuDirectPreset(LocationSplitPageState& page);

}  // namespace korvel::app
