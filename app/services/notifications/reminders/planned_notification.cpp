/*
 * Renders a planned reminder as one line of log text, leaving out the body, payload and server
 * key.
 */
#include "app/services/notifications/reminders/planned_notification.h"

#include "lib/time/iso8601.h"

namespace korvel::app {

std::string PlannedNotification::toString() const {
  return "PlannedNotification(#" + std::to_string(id) + " " + std::string(reminderCategoryName(category)) + " " +
         time::formatIso8601(at) + " \"" + title + "\")";
}

}  // namespace korvel::app
