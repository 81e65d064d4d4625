#pragma once

// Quick redeploy of the page's service: ask, ask the backend, then follow the apply by
// reading the service's IP family until its "ip_family_applying" flag is false (3 s apart,
// at most the page's redeployPollAttempts), refresh the cached services and reconnect the
// service's running tunnel once applied.
//
//   confirmAndRedeploy(page).ignore();     // the quick-redeploy button or the page's start
//
// Every run is numbered by the page's redeploy generation and owns an owned configuration
// apply attempt of the connection controller; a newer run, another service object on the
// page, an account change or a change of the controller's intent revision ends a run early
// without touching the page. Closing the page does not end a run: it goes on quietly and
// still reconnects the tunnel once the apply is confirmed.

#include <functional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

// Nothing for a shared service; otherwise performConfirmAndRedeploy.
toolkit::async::Task<void> confirmAndRedeploy(ServerSettingsState& page);
// The run itself (also for a service that is shared: the caller decided).
toolkit::async::Task<void> performConfirmAndRedeploy(ServerSettingsState& page);
// Answers true only when the user confirms ("quick-redeploy-confirm").
toolkit::async::Future<bool> showQuickRedeployDialog(ServerSettingsState& page);
// True once the apply is confirmed; false when `isCurrent` fails or the polls run out.
toolkit::async::Task<bool> awaitRedeployFinished(ServerSettingsState& page, std::function<bool()> isCurrent);
// The captured redeploy origin still holds: its account scope is current, the page still
// shows the very service object it started with under the same id, and the page's
// isCurrent parameter (when given) does not answer false.
bool redeployOriginCurrent(const ServerSettingsState& page);

// The quick-redeploy button of the action block ("quick-redeploy-button").
toolkit::ui::WidgetPtr quickRedeployButton(ServerSettingsState& page);

}  // namespace korvel::app
