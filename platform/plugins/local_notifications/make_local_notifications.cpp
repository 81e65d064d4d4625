#include "platform/plugins/local_notifications/make_local_notifications.h"

#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::plugins {

std::shared_ptr<LocalNotifications> makeLocalNotifications(toolkit::async::Executor& executor,
                                                           FreedesktopNotificationSettings settings) {
  if (!settings.launch) settings.launch = notificationLaunchFromEnvironment();
  if (std::shared_ptr<LocalNotifications> desktop = connectFreedesktopNotifications(executor, std::move(settings))) {
    return desktop;
  }
  return std::make_shared<SimLocalNotifications>(executor, /*supported=*/false);
}

}  // namespace korvel::plugins
