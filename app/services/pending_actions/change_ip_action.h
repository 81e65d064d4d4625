#pragma once

// ChangeIpAction: brings a change of IP asked for outside the server settings screen (a
// push notification, a notice, a link) to that screen. The one pending request is kept in
// the preference "pending_change_ip", so it survives a restart of the app until it is shown;
// a 500 ms timer waits for a signed-in user and the root navigator, then the account's
// services are read and the service's server settings screen opens in its change-of-IP
// mode. One request is shown at a time.
//
//   ChangeIpAction::enqueue("42");     // from the notification opener and links
//   ChangeIpAction::restore();         // at start: the pending request, if any, is queued
//
// Ids other than a decimal service id of 1 to 19 digits without a leading zero are ignored.
// A service the account no longer has gives the snack bar "change_ip_vpn_gone" (only when
// the services were read); a request that could not be shown is dropped, not retried.

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class NavigatorState;
}

namespace korvel::app {

struct ChangeIpScreen {
  // The app's root navigator, none before it has a screen.
  std::function<toolkit::ui::NavigatorState*()> rootNavigator;
  // Opens the service's server settings screen in its change-of-IP mode on the navigator;
  // completes when the screen is closed.
  std::function<toolkit::async::Future<void>(toolkit::ui::NavigatorState&, ActiveServicePtr)> openServerSettings;
};

class ChangeIpAction {
 public:
  static constexpr const char* kPendingKey = "pending_change_ip";
  static constexpr time::Duration kPollPeriod = std::chrono::milliseconds(500);

  // Writes the id as the pending request (replacing an earlier one) and starts polling;
  // the returned future completes once the preference is written.
  static toolkit::async::Future<void> enqueue(std::string serviceId);
  // Queues the pending request of an earlier run.
  static toolkit::async::Future<void> restore();

  // The request waiting to be shown, and the one being shown (none when idle).
  static std::optional<std::string> pending();
  static std::optional<std::string> showing();
  // Where and how the screen opens (the program's wiring gives both; unset, a request waits).
  static void setScreen(ChangeIpScreen screen);
  // Stops the timer and forgets both and the navigator (tests; before their executor goes).
  static void reset();
};

}  // namespace korvel::app
