#pragma once

// What a tapped reminder does. Without a logged reminder: nothing. With one: its text, with
// the checkout action when the payload is actionable. No payload is actionable until the
// checkout's reminder targets exist, so a logged reminder shows its text.

#include <string_view>

namespace korvel::app {

enum class ReminderTapAction { nothing, showText, showTextWithCheckout };

namespace reminder_plan {

inline bool isActionablePayload(std::string_view payload) {
  (void)payload;
  return false;
}

inline ReminderTapAction reminderTapAction(bool hasLoggedReminder, std::string_view payload) {
  if (!hasLoggedReminder) return ReminderTapAction::nothing;
  return isActionablePayload(payload) ? ReminderTapAction::showTextWithCheckout : ReminderTapAction::showText;
}

}  // namespace reminder_plan
}  // namespace korvel::app
