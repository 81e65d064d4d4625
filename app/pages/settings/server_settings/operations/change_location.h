#pragma once

// Moving the page's service to another location: opens the change-location page for the
// service in its location-change form; when that page answers true and this one is still
// shown, this one closes with "location_changed".
//
//   openChangeLocation(page).ignore();

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

inline constexpr const char* kChangeLocationRouteName = "Change Location Page";

// Only when the page's service can change location.
toolkit::async::Task<void> openChangeLocation(ServerSettingsState& page);

// The change-location button of the action block ("change-location-button").
toolkit::ui::WidgetPtr changeLocationButton(ServerSettingsState& page);

}  // namespace korvel::app
