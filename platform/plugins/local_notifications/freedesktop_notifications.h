#pragma once

// The desktop's notifications on Linux: the org.freedesktop.Notifications service on the
// D-Bus session bus.
//
//   std::shared_ptr<LocalNotifications> n = connectFreedesktopNotifications(executor);  // null: no service
//
// initialize() asks the service for its capabilities: the app counts as registered (and
// permitted) only when the service answered. Bodies go out as plain text: escaped as markup
// ("&lt;a href=...") unless the service said it reads no markup ("body-markup"). Each notification goes out as Notify with the
// app's name, the desktop's id of the one shown earlier under the same app id as replaces_id
// (so it is replaced, not stacked), the "desktop-entry" hint, the default action and, for a notification with a
// button, a second action labelled as the button; the desktop reports a click as
// ActionInvoked, which comes back as a response with the payload, the app id and, for the
// button, its argument. The button's key names the program's application action for that
// response (notification_app_action.h). The service reports a press to the running sender
// only: a desktop that keeps notifications for the program after it ended takes them in
// gtk_notifications.h's form instead. A notification counts as delivered from Notify's answer until the
// desktop reports it closed (NotificationClosed) or the app cancels it (CloseNotification).
// The desktop schedules nothing: scheduleAt() keeps the notification and shows it from a
// timer on the executor when its time comes on the executor's clock. The launch response is
// the one given in the settings (launch_details.h; bus_activated_notifications.h adds the
// one the session bus started the program with). Signals from anyone but the service's
// owner are not listened to. Needs a Qt event loop on the executor's thread (the production
// QtExecutor).

#include <memory>
#include <optional>
#include <string>

#include "platform/plugins/app_links/desktop_entry.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct FreedesktopNotificationSettings {
  // The bus to use; empty: the session bus.
  std::string busAddress;
  // What the desktop shows as the sender.
  std::string appName = "KorvelVPN";
  // The default action's label; most desktops show none and take a click on the body.
  std::string defaultActionLabel = "Open";
  // How long Notify may take to answer.
  int callTimeoutMs = 5000;
  // How long the service check at connection may take.
  int checkTimeoutMs = 1000;
  // The desktop entry's name without ".desktop" (app_links/desktop_entry.h), sent as the
  // "desktop-entry" hint; empty: no hint.
  std::string desktopEntry = std::string(kApplicationBusName);
  // The response that started this run (launchDetails()); none: no notification did.
  std::optional<NotificationResponse> launch;
};

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";
inline constexpr const char* kDefaultNotificationAction = "default";
// The capability of a desktop that reads markup in notification bodies.
inline constexpr const char* kBodyMarkupCapability = "body-markup";
// The hint that names the sender's desktop entry.
inline constexpr const char* kDesktopEntryHint = "desktop-entry";
// The action key of a notification's one button when its application action would be too
// long to name.
inline constexpr const char* kButtonNotificationAction = "korvel-button";

// Notifications over the bus's notification service; null when there is no Qt application
// or bus, or the service neither runs nor can be started on the bus (checked within
// checkTimeoutMs).
std::shared_ptr<LocalNotifications> connectFreedesktopNotifications(toolkit::async::Executor& executor,
                                                                    FreedesktopNotificationSettings settings = {});

}  // namespace korvel::plugins
