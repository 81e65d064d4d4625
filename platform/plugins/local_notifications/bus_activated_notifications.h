#pragma once

// Local notifications together with the program's application service (application_service.h):
// when no launch response was given otherwise, the launch response is the one the session bus
// started the program with, and the notifications that reach the running program through the
// bus go to the same listener as the clicks the notification service reports.
//
//   std::shared_ptr<LocalNotifications> n = withApplicationService(executor, desktop, ApplicationService::claim(executor));

#include <memory>

#include "platform/plugins/local_notifications/application_service.h"
#include "platform/plugins/local_notifications/local_notifications.h"

namespace korvel::plugins {

// `notifications` itself when `service` is null.
std::shared_ptr<LocalNotifications> withApplicationService(toolkit::async::Executor& executor,
                                                           std::shared_ptr<LocalNotifications> notifications,
                                                           std::shared_ptr<ApplicationService> service);

}  // namespace korvel::plugins
