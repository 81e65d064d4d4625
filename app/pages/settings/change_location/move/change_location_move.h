#pragma once

// Moving the page's service to the selected location (the main button in change-location
// mode): the backend's change of location through the Russia-closed check, then the
// service's configuration start time, its Draxo profile, its cached configuration and the
// services list are renewed, and a tunnel running on the service is reconnected to it with
// the protocol chosen for the new location; the page closes with true. A refusal shows
// ChangeLocationPage::moveFailureText on the error line; a newer action (a choice in the
// picker) makes a running move stop following at its next check.
//
//   submitChangeLocation(page).ignore();

#include "app/pages/settings/change_location/state/change_location_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<void> submitChangeLocation(ChangeLocationState& page);

}  // namespace korvel::app
