// The notification choices' part of AppActionEvents: it lives beside the settings it
// compares, since the action events' own folder does not read the notification models.

#include "app/services/notifications/settings/notification_settings.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

std::vector<AppActionEvents::SettingChange> AppActionEvents::notificationChanges(const NotificationSettings& before,
                                                                                 const NotificationSettings& after) {
  std::vector<SettingChange> changes;
  if (before.enabled() != after.enabled()) changes.push_back({"notifications", after.enabled(), std::nullopt});
  for (ReminderCategory category : {ReminderCategory::onboarding, ReminderCategory::checkout, ReminderCategory::renewal,
                                    ReminderCategory::reengagement}) {
    const bool was = before.categories().contains(category);
    const bool is = after.categories().contains(category);
    if (was != is) changes.push_back({"notifications_category", is, std::string(reminderCategoryName(category))});
  }
  if (before.frequency() != after.frequency()) {
    changes.push_back({"notifications_frequency", std::string(reminderFrequencyName(after.frequency())), std::nullopt});
  }
  if (before.quietHours() != after.quietHours()) {
    changes.push_back({"notifications_quiet_hours", after.quietHours(), std::nullopt});
  }
  return changes;
}

void AppActionEvents::notificationSettings(const NotificationSettings& before, const NotificationSettings& after) {
  try {
    for (const SettingChange& change : notificationChanges(before, after)) {
      send("setting_changed",
           {{"setting", change.setting},
            {"value", change.value},
            {"option", change.option ? json::Json(*change.option) : json::Json(nullptr)},
            {"service_id", nullptr}},
           /*anywhere=*/true);
    }
  } catch (...) {
    // A settings action that cannot be recorded changes nothing else.
  }
}

}  // namespace korvel::app
