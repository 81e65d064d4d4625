#pragma once

// The desktop's notifications where it keeps them for the application, so that a press starts
// the program when it has ended: the org.gtk.Notifications service on the D-Bus session bus.
//
//   std::shared_ptr<LocalNotifications> n = connectGtkNotifications(executor);  // null: no service
//
// Each notification goes out as AddNotification(app id, the notification's id as decimal
// text, {"title", "body", "default-action", "default-action-target", "buttons"}) under the
// app id, which is the desktop entry's name and the program's bus name
// (app_links/desktop_entry.h); the same id replaces it. The body is plain text. A press
// on the body or the button is the program's "notification" application action
// ("app.notification") with the response as launch_details.h writes it as its target: the
// desktop calls it through org.freedesktop.Application on the program's bus name, which
// starts the program when it has ended, and the running program takes it through its
// application service (application_service.h), the one path for presses in this form. A
// response whose text would exceed the launch bound gives the body no action (a press then
// brings the program up) and leaves the button out.
//
// initialize() counts the app as registered when the service answers a ping. A notification
// counts as delivered from AddNotification's answer until the app cancels it (the desktop
// reports nothing back); cancel() withdraws by app id and id, so a notification an earlier run
// left on the desktop goes too. The desktop schedules nothing: scheduleAt() keeps the
// notification and shows it from a timer on the executor when its time comes on the
// executor's clock. The launch response is the one given in the settings. Needs a Qt event
// loop on the executor's thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/plugins/app_links/desktop_entry.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct GtkNotificationSettings {
  // The bus to use; empty: the session bus.
  std::string busAddress;
  // The application's id: its desktop entry's name without ".desktop", and its bus name.
  std::string appId = std::string(kApplicationBusName);
  // How long a call may take to answer.
  int callTimeoutMs = 5000;
  // How long the service check at connection may take.
  int checkTimeoutMs = 1000;
  // The response that started this run (launchDetails()); none: no notification did.
  std::optional<NotificationResponse> launch;
};

inline constexpr const char* kGtkNotificationsService = "org.gtk.Notifications";
inline constexpr const char* kGtkNotificationsPath = "/org/gtk/Notifications";
inline constexpr const char* kGtkNotificationsInterface = "org.gtk.Notifications";

// Notifications over the bus's org.gtk.Notifications service; null when there is no Qt
// application or bus, or nobody owns the service's name (checked within checkTimeoutMs).
std::shared_ptr<LocalNotifications> connectGtkNotifications(toolkit::async::Executor& executor,
                                                            GtkNotificationSettings settings = {});

}  // namespace korvel::plugins
