#pragma once

// The application routing section of the location split page: where the account's programs
// go. Two mode cards (the listed programs go around the tunnel, or only they go through a VPN
// service), one card per application route preset with its destination field, and the
// hand-over to the application route preset editor. Free functions on the page state; the
// page's view places the section:
//
//   ui::WidgetList section = _appPresetCards(page, context);     // in a column, in order
//
// Every control is disabled while the page saves. Edits change the page state in one state
// change each; nothing is stored before the user saves the page.

#include <functional>
#include <optional>
#include <string>

#include "app/models/app_route_preset.h"
#include "app/services/installed_apps/installed_apps.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

class LocationSplitPageState;

// Control keys of the section.
inline constexpr const char* kSplitAppHeroCardKey = "split-app-hero-card";
inline constexpr const char* kSplitAppHeroChooseKey = "split-app-hero-choose";
inline constexpr const char* kAppRoutesNoteKey = "app-routes-note";
inline constexpr const char* kSplitAppModeBypassKey = "split-app-mode-bypass";
inline constexpr const char* kSplitAppModeAllowlistKey = "split-app-mode-allowlist";
// A preset's destination field: this prefix and the preset id.
inline constexpr const char* kAppPresetDestinationKeyPrefix = "destination-";

// Where the listed programs go in the allowlist mode: empty when the entry is no owned
// service; with other exits offered for programs, the entry's paired exit, `others`, the first
// rule exit other than the entry or (for a Russian entry) the one non-Russian owned service,
// where one applies; else the entry.
std::string appAllowlistDestination(const LocationSplitPageState& page);

// Which mode the presets are in: bypass (some presets, all "direct"), allowlist (some presets,
// `others` "direct", none "direct" or unchosen), or neither.
bool appPresetsInBypassMode(const LocationSplitPageState& page);
bool appPresetsInAllowlistMode(const LocationSplitPageState& page);

// The section's controls, in order and without spacing (the view spaces them in its column):
// the header card with the editor's opener and the note, the bypass and allowlist mode cards,
// and one preset card per application route preset.
toolkit::ui::WidgetList _appPresetCards(LocationSplitPageState& page, toolkit::ui::BuildContext& context);

// One mode card: an icon tile, title, subtitle and a chevron; a selected card shows a check
// mark, an accent border of 1.5 and a tinted background (animated over 160 ms). An empty
// action disables it.
toolkit::ui::WidgetPtr _buildAppModeCard(bool selected, toolkit::ui::IconData icon, toolkit::ui::KeyRef key,
                                         std::function<void()> action, std::string subtitle, std::string title);

// The mode cards' taps on a page that has presets (one state change each): bypass sends every
// preset "direct" and other traffic to the default VPN destination; allowlist sends every
// preset to appAllowlistDestination and other traffic "direct".
void applyAppBypassMode(LocationSplitPageState& page);
void applyAppAllowlistMode(LocationSplitPageState& page);

// Removes a preset (one state change) and records "app_preset_deleted".
void deleteAppPreset(LocationSplitPageState& page, const std::string& presetId);

// A preset's destination choice V: records the pick and sets the preset's destination.
void chooseAppPresetDestination(LocationSplitPageState& page, const std::string& presetId, const std::string& value);

// Opens the application route preset editor for `preset` (none: a new one) starting in `mode`
// ("allowlist", "bypass" or none) and applies what it gives back while the page's origin is
// still current. Completes when the editor closed.
toolkit::async::Task<> editApps(LocationSplitPageState& page, std::optional<AppRoutePreset> preset = std::nullopt,
                                std::optional<std::string> mode = std::nullopt);

// The program icon operation of the section's cards (the installed-programs list's icons).
LoadAppIcon _loadIcon();

}  // namespace korvel::app
