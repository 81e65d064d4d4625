#pragma once

// Opening what a tapped local notification points to. The main window comes back first,
// when the desktop tray is there (the handling goes on); then, in this order:
//  1. a test-drive end notice ("nopay_end:<kind>") goes to the test drive's end-tap handler
//     and nothing else sees it; or
//  2. a login approval ("login_approval:<code>", plain or as a push target's payload)
//     becomes the pending device link; or
//  3. a "push_target_v1:" payload opens like a received push message; or
//  4. the opening is reported ({"payload": payload}, source "local"), then a change-of-IP
//     target queues its action, a renewal target reports the tap and queues the renewal,
//     and otherwise, with a root navigator, the logged reminder with the notification's id
//     is marked read and, while the navigator is still live, shown as its tap action says.

#include <functional>
#include <optional>
#include <string>

#include "app/services/notifications/reminders/reminder_log.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NotificationOpenHooks {
  std::function<bool()> trayReady;  // supported and initialised
  std::function<void()> showWindow;
  std::function<void(const std::string& code)> openLoginApproval;
  std::function<void(const std::string& kind)> nopayEndTapped;
  std::function<void(const std::string& payload)> openLocalTarget;
  std::function<void(const json::Json& payload, const std::string& source)> reportOpened;
  std::function<void(const std::string& serviceId)> enqueueChangeIp;
  std::function<void(const json::Json& payload, const std::string& serviceId)> reportGiftRenewTap;
  std::function<void(const std::string& serviceId, bool wantsAutorenew)> enqueueRenewal;
  std::function<bool()> hasRootNavigator;
  std::function<bool()> rootNavigatorLive;
  std::function<std::optional<LoggedReminder>(int id)> findReminder;
  std::function<void(const LoggedReminder& reminder)> markRead;
  std::function<void(const LoggedReminder& reminder, const std::string& payload)> showTextWithCheckout;
  std::function<void(const LoggedReminder& reminder)> showText;
};

void openFromNotification(const NotificationOpenHooks& hooks, const std::string& payload, std::optional<int> id);

}  // namespace korvel::app
