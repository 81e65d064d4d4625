#include "app/services/notifications/scope/reminder_owned_preferences.h"

namespace korvel::app {

toolkit::async::SerialQueue& ReminderOwnedPreferences::queue() {
  static auto* queue = new toolkit::async::SerialQueue;  // never freed: one queue for the process
  return *queue;
}

}  // namespace korvel::app
