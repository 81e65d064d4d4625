#pragma once

// The free tier's notifications requirement before a connect: without a paid unlock, push
// (settings on with all four reminder categories, the permission not denied) and e-mail must
// be on, unless the backend says otherwise; when they are not, or the backend requires them,
// the notifications dialog asks the user to turn them on (or to take a paid plan). Turning
// them on asks for the permission, registers for push, saves the settings on this device and
// sends them to the backend.
//
//   bool goOn = co_await ensureFreeNotificationsOrPrompt(page.self(), false);

#include <memory>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Whether the connect may go on. With `forcePrompt` the dialog shows in any case, with both
// channels drawn off. A declined or refused prompt sets the problem
// "free_notifications_required".
toolkit::async::Task<bool> ensureFreeNotificationsOrPrompt(std::shared_ptr<FreeVpnPageState> page, bool forcePrompt);

}  // namespace korvel::app
