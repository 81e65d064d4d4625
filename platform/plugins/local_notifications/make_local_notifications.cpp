#include "platform/plugins/local_notifications/make_local_notifications.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include "platform/plugins/local_notifications/bus_activated_notifications.h"
#include "platform/plugins/local_notifications/gtk_notifications.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::plugins {

namespace {

// The session bus started this process to deliver a call to it.
bool startedBySessionBus() { return qgetenv("DBUS_STARTER_BUS_TYPE") == "session"; }

}  // namespace

std::shared_ptr<LocalNotifications> makeLocalNotifications(toolkit::async::Executor& executor,
                                                           FreedesktopNotificationSettings settings,
                                                           ApplicationServiceSettings application) {
  if (!settings.launch) settings.launch = notificationLaunchFromEnvironment();
  // An application address set by the caller is kept; otherwise both sides share one bus.
  if (application.busAddress.empty()) application.busAddress = settings.busAddress;
  application.startedByBus = application.startedByBus || startedBySessionBus();
  // Copied before the next statement moves `application` away.
  const std::string appId = application.busName;
  std::shared_ptr<ApplicationService> service = ApplicationService::claim(executor, std::move(application));
  std::shared_ptr<LocalNotifications> notifications;
  // The desktop hands presses of these to the program's bus name: only a program that serves
  // it here can take them while it runs.
  if (service) {
    // Fields are copied, not moved, since a null result here leaves the next backend needing the
    // same settings.
    notifications = connectGtkNotifications(executor, {.busAddress = settings.busAddress,
                                                       .appId = appId,
                                                       .callTimeoutMs = settings.callTimeoutMs,
                                                       .checkTimeoutMs = settings.checkTimeoutMs,
                                                       .launch = settings.launch});
  }
  if (!notifications) notifications = connectFreedesktopNotifications(executor, std::move(settings));
  // Guarantees a non-null object for the wrapper below, whereas `service` may still be null there.
  if (!notifications) notifications = std::make_shared<SimLocalNotifications>(executor, /*supported=*/false);
  return withApplicationService(executor, std::move(notifications), std::move(service));
}

}  // namespace korvel::plugins
