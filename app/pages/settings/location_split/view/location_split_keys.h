/*
 * Names the page's controls with strings that stay the same from build to build. A control that
 * occurs once has a constant, and one that repeats for a preset gets a function that puts a prefix
 * before the preset id. Nothing here is a widget key yet: the section builders wrap the strings
 * into keys. The id goes in as it is, without escaping, so the prefix alone tells one kind of
 * control from another.
 */
#pragma once

// The fixed keys of the location split page's controls (the pickers, the application routing
// section and the footer's button and error carry their own: LocationSplitPage::kSaveKey,
// LocationSplitPage::kErrorKey, LocationSplitPage::kEntryKey for the entry field).

#include <string>

namespace korvel::app::location_split_keys {

inline constexpr const char* kScroll = "location-split-scroll";
inline constexpr const char* kEntryCard = "location-split-entry-card";
inline constexpr const char* kDisabledChip = "location-split-disabled-chip";
inline constexpr const char* kRuDirectCard = "split-ru-direct-preset-card";
inline constexpr const char* kPerDeviceToggle = "split-per-device-toggle";
inline constexpr const char* kRulesHeading = "location-split-rules-heading";
inline constexpr const char* kOneVpnBox = "location-split-one-vpn";
inline constexpr const char* kEmptyBox = "location-split-empty";
inline constexpr const char* kAddRule = "location-split-add";
inline constexpr const char* kAddCustom = "location-split-custom";
inline constexpr const char* kAddApps = "location-split-add-apps";
inline constexpr const char* kBlockedSites = "location-split-blocked-sites";
inline constexpr const char* kQuickPresets = "location-split-quick-presets";
inline constexpr const char* kCustomLibrary = "location-split-custom-library";
inline constexpr const char* kOthersCard = "location-split-others-card";
// Shares its prefix with the strings of ruleDestination(), since both name destination pickers
// built by the same helper.
inline constexpr const char* kOthersDestination = "destination-others";
inline constexpr const char* kOthersDirectWarning = "location-split-others-direct-warning";
inline constexpr const char* kNotes = "location-split-notes";
inline constexpr const char* kFooter = "location-split-footer";

// Per preset id.
inline std::string ruleCard(const std::string& id) { return "rule-" + id; }
inline std::string ruleUp(const std::string& id) { return "rule-up-" + id; }
inline std::string ruleDown(const std::string& id) { return "rule-down-" + id; }
inline std::string ruleDelete(const std::string& id) { return "rule-delete-" + id; }
inline std::string ruleDestination(const std::string& id) { return "destination-" + id; }
// One custom preset can show in a rule and in the library at once, so the prefixes must differ: id
// "x" gives "edit-x", "library-x" and "delete-preset-x".
inline std::string editCustom(const std::string& id) { return "edit-" + id; }
inline std::string libraryRow(const std::string& id) { return "library-" + id; }
inline std::string deletePreset(const std::string& id) { return "delete-preset-" + id; }
// Takes the id of a one-click preset, not of a custom one.
inline std::string presetChip(const std::string& id) { return "split-preset-chip-" + id; }

}  // namespace korvel::app::location_split_keys
