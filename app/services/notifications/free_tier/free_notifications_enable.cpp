/*
 * Takes the two steps that follow the user's agreement: ask for the permission and register for
 * push, then save the enabled settings and send them to the backend. A caught failure cuts its
 * step short without changing the result, so a caller learns of a denial but not of a failed
 * registration, save or upload.
 */
#include "app/services/notifications/free_tier/free_notifications_enable.h"

#include "app/services/api/my_api.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/server_calls/notification_prefs_calls.h"
#include "app/services/notifications/settings/notification_settings_store.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

Task<bool> requestFreeNotificationPermission() {
  try {
    Future<NotificationPermission> asking = LocalNotifier::requestPermission();
    const NotificationPermission answer = co_await asking;
    // Denial is the one answer that skips the push registration.
    if (answer == NotificationPermission::denied) co_return false;
    Future<void> registering = PushRegistrar::registerIfSignedIn();
    co_await registering;
  } catch (...) {
    // Counts as not denied: the settings are turned on all the same.
  }
  co_return true;
}

Task<NotificationSettings> saveFreeNotificationsEnabled(NotificationSettings settings, ReminderAccountScope reminders,
                                                        std::optional<int> accountRevision) {
  const NotificationSettings enabled = settings.withAllEnabledForFree().copyWith({.permissionRequested = true});
  try {
    Future<bool> saving = NotificationSettingsStore::save(enabled, false, reminders);
    co_await saving;
    // The saved bool is not looked at: a false still lets the upload go ahead, while an exception
    // skips it.
    if (MyAPI::hasAccessToken() && accountRevision) {
      Task<bool> sending = saveNotificationPrefs(enabled.toServerJson(), *accountRevision);
      co_await sending;
    }
  } catch (...) {
    // Saved or not, the user turned them on; the backend judges at the connect.
  }
  co_return enabled;
}

}  // namespace korvel::app
