#pragma once

// Turning the free tier's notifications on after the user agreed in the notifications dialog:
// the permission and the push registration, then every notification and e-mail on with the
// four free reminder categories, saved on this device and sent to the backend.
//
//   const bool allowed = co_await requestFreeNotificationPermission();
//   co_await saveFreeNotificationsEnabled(settings, reminders, revision);

#include <optional>

#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Asks the local notifier for the permission and registers for push when signed in; false
// only when the permission was denied. A failure on the way counts as not denied.
toolkit::async::Task<bool> requestFreeNotificationPermission();

// `settings` with all enabled for free and marked as permission requested, saved for
// `reminders` without the store's own upload, then, when signed in and `accountRevision` is
// given, sent to the backend for that revision. Failures are ignored: the user turned them on
// here, and the backend judges at the next connect. Returns the saved settings.
toolkit::async::Task<NotificationSettings> saveFreeNotificationsEnabled(NotificationSettings settings,
                                                                        ReminderAccountScope reminders,
                                                                        std::optional<int> accountRevision);

}  // namespace korvel::app
