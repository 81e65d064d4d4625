#pragma once

// The app's local notifications, with the program's application service on the same bus
// where it could take the program's bus name (bus_activated_notifications.h): where the
// program serves that name and the desktop keeps notifications for applications
// (org.gtk.Notifications, gtk_notifications.h), they go there, so a press reaches the program
// through its bus name whether it runs or not; else the desktop's freedesktop notification
// service where the bus has one (checked within a second); else an unsupported stand-in
// (SimLocalNotifications that says supported() false and shows nothing to the user).
// The launch response comes from the environment (launch_details.h) unless the settings give
// one, else from the call the session bus started the program for (the bus says so in
// DBUS_STARTER_BUS_TYPE). The app makes this itself; it is not a registered plugin of the
// runner.
//
//   LocalNotifier::configure(plugins::makeLocalNotifications(context.executor(), {}, {.openLink = receive}));

#include <memory>

#include "platform/plugins/local_notifications/application_service.h"
#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

std::shared_ptr<LocalNotifications> makeLocalNotifications(toolkit::async::Executor& executor,
                                                           FreedesktopNotificationSettings settings = {},
                                                           ApplicationServiceSettings application = {});

}  // namespace korvel::plugins
