#pragma once

// Reinstalling the server of the page's service: ask, ask the backend; on success record
// the configuration start time, drop the cached configuration, refresh the services and
// close the page with true 400 ms later; a failure sets the page's action error.
//
//   confirmAndReinstall(page).ignore();

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

// Nothing for a shared service.
toolkit::async::Task<void> confirmAndReinstall(ServerSettingsState& page);
// Answers true only when the user confirms ("reinstall-confirm").
toolkit::async::Future<bool> showReinstallDialog(ServerSettingsState& page);

// The reinstall button of the action block ("restart_server", danger colours).
toolkit::ui::WidgetPtr reinstallButton(ServerSettingsState& page);

}  // namespace korvel::app
