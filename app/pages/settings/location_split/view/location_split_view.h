#pragma once

// The location split page's screen and the edits its controls make. The page state's build
// calls buildLocationSplitView; every control changes the page state's working configuration
// `c` (nothing is sent before the user saves), except the per-device switch and the deletion of
// a custom preset, which also write the device's local copy.
//
//   ui::WidgetPtr LocationSplitPageState::build(ui::BuildContext& context) {
//     return buildLocationSplitView(*this, context);
//   }
//
// While the page's origin is not current the screen is only a plain top bar and an empty body.

#include <optional>
#include <set>
#include <string>

#include "app/models/traffic_preset.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class LocationSplitPageState;

// The whole screen: top bar, the scrolling body of sections and the bottom bar with the error
// notice and the save (or reconnect) button.
toolkit::ui::WidgetPtr buildLocationSplitView(LocationSplitPageState& page, toolkit::ui::BuildContext& context);

// True when some rule of the working configuration blocks its targets.
bool hasBlockRule(const LocationSplitPageState& page);

// The destinations of the working configuration and of the application route presets that
// name exits no longer among the account's services.
std::set<std::string> missingDestinations(const LocationSplitPageState& page);

// Clears every destination that names a missing exit, so the user chooses again (one state
// change; records the "missing_exit_choose" split rule event).
void chooseInsteadOfMissing(LocationSplitPageState& page);

// Lets the destination of other traffic follow a change of the entry (call after the entry
// changed, with the entry it had before).
void followEntry(LocationSplitPageState& page, const std::string& previousEntry);

// Opens the preset picker over the presets no rule uses yet and appends a rule with an empty
// destination for the chosen one.
toolkit::async::Task<> addRule(LocationSplitPageState& page);

// Opens the custom preset page to create a preset (none) or edit `preset`, then applies what it
// gives back: a new preset with a rule, a replacement under the same id, or the deletion.
toolkit::async::Task<> editCustomPreset(LocationSplitPageState& page, std::optional<TrafficPreset> preset);

// Removes a custom preset and every rule that uses it; writes the local copy in per-device mode
// and drops the cached service configurations and Draxo profiles. Nothing while saving.
void deleteCustomPreset(LocationSplitPageState& page, const std::string& presetId);

// Turns the per-device-only mode on (the working configuration becomes the local copy) or off
// (the configuration as the page received it comes back). A failed preference write leaves the
// switch as it was.
toolkit::async::Task<> togglePerDeviceOnly(LocationSplitPageState& page, bool on);

}  // namespace korvel::app
