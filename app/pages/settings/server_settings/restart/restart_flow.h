#pragma once

// Restarting the VPN software of the page's service and following the restart. The wait
// itself lives in RestartWaits (app/services/server_ops/restart_waits.h) and outlives the
// page; the page only attaches to it and shows its state.
//
//   confirmAndRestart(page).ignore();     // the restart button, the split exit step
//   resumeRestartIfRunning(page);         // once when the page starts
//
// A start answered unavailable or unreachable reads the restart status, and follows a
// restart found in progress. A refusal as too soon counts down its retry seconds; other
// refusals set the page's restart status.

#include <cstdint>
#include <optional>

#include "app/services/server_ops/restart_waits.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ServerSettingsState;

// Nothing for a shared service.
toolkit::async::Task<void> confirmAndRestart(ServerSettingsState& page);
// Answers true only when the user confirms ("restart-vpn-confirm").
toolkit::async::Future<bool> showRestartDialog(ServerSettingsState& page);
// Joins or starts the wait of the page's service (with the page's poll interval and time-out).
RestartWaitPtr startRestartWait(ServerSettingsState& page, std::int64_t elapsedSeconds = 0);
// Binds the page to the wait: running or slow now, done / failed / rebootFailed when it
// ends while the page is shown and still attached to this very wait. Only while shown.
// Sets the page's detachRestartWait, which the page calls when it closes (the wait goes on).
void attachRestartWait(ServerSettingsState& page, RestartWaitPtr wait);
// The attached wait turned slow.
void onRestartSlowChanged(ServerSettingsState& page);
// Once at the page's start: attaches to the service's running wait, or starts a wait for a
// restart that the backend reports in progress (started elsewhere).
void resumeRestartIfRunning(ServerSettingsState& page);
// Shows the too-soon status, counting the seconds down when there are 1 or more.
void startRestartCooldown(ServerSettingsState& page, std::optional<std::int64_t> seconds);

}  // namespace korvel::app
