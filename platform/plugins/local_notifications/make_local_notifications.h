#pragma once

// The app's local notifications: the desktop's notification service where the bus has one
// (checked within a second), else an unsupported stand-in (SimLocalNotifications that says
// supported() false and shows nothing to the user). The launch response comes from the
// environment (launch_details.h) unless the settings give one. The app makes this itself; it
// is not a registered plugin of the runner.
//
//   LocalNotifier::configure(plugins::makeLocalNotifications(context.executor()));

#include <memory>

#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

std::shared_ptr<LocalNotifications> makeLocalNotifications(toolkit::async::Executor& executor,
                                                           FreedesktopNotificationSettings settings = {});

}  // namespace korvel::plugins
