// Which reminders a backend notice takes over, and what a tap on a logged reminder does.
#include "app/services/notifications/reminders/reminder_plan.h"

namespace korvel::app {

namespace {

// These reminders are taken over only by a notice of their own service.
bool explicitOwnershipOnly(std::string_view key) {
  return key.starts_with("trial_ending:") || key.starts_with("billing_issue:") || key.starts_with("deletion:");
}

}  // namespace

bool reminderServerOwns(const PlannedNotification& reminder, const std::set<std::string, std::less<>>& owned) {
  if (reminder.serverKey.empty()) return false;
  if (owned.contains(reminder.serverKey)) return true;
  if (explicitOwnershipOnly(reminder.serverKey)) return false;
  return owned.contains(reminderCategoryName(reminder.category));
}

bool reminderPayloadIsActionable(std::string_view payload) {
  return payload == "catalog" || payload == "checkout" || payload.starts_with("checkout:");
}

ReminderTapAction reminderTapAction(bool hasLoggedReminder, std::string_view payload) {
  if (!hasLoggedReminder) return ReminderTapAction::nothing;
  return reminderPayloadIsActionable(payload) ? ReminderTapAction::showTextWithCheckout : ReminderTapAction::showText;
}

}  // namespace korvel::app
