#pragma once

// Giving the page's service a new IP address, and the wait the backend imposes between two
// changes.
//
//   confirmAndChangeIp(page).ignore();        // the change-IP button, the split exit step
//   startChangeIpCooldown(page, 90);          // counts "01:30" down to "00:01", then enables
//   children.push_back(changeIpButton(page)); // the button with its wait line
//
// A confirmed change that succeeds records the configuration start time, drops the cached
// configuration, refreshes the services and closes the page with true 400 ms later. A
// refusal as too soon starts the cooldown; any other failure sets the page's action error.
// Results that arrive after the page closed are dropped.

#include <cstdint>
#include <optional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

// Wait between a successful change and the page's close.
inline constexpr time::Duration kChangeIpCloseDelay = std::chrono::milliseconds(400);

// Nothing for a shared service. Asks (the blocked wording when the page was opened for a
// blocked address) and changes the IP on yes.
toolkit::async::Task<void> confirmAndChangeIp(ServerSettingsState& page);

// Restarts the countdown: with 1 or more seconds the wait line counts down each second and
// the button is enabled again one second after 1; without (or below 1) the button stays
// disabled with "change_ip_too_soon" while the page is open.
void startChangeIpCooldown(ServerSettingsState& page, std::optional<std::int64_t> seconds);

// The change-IP button ("change-ip-button": a loading indicator while a change runs,
// disabled during the cooldown) with its wait line ("change-ip-cooldown") under it.
toolkit::ui::WidgetPtr changeIpButton(ServerSettingsState& page);

}  // namespace korvel::app
