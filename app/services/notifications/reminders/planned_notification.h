#pragma once

// PlannedNotification: one reminder of the account's plan, as the plan builder made it and
// the notifier schedules it. Every id lies in the notifier's reminder range 41000-41999.
//
//   for (const PlannedNotification& p : buildReminderPlan(input)) schedule(p.id, p.at, p.title);

#include <cstdint>
#include <string>

#include "app/services/notifications/settings/notification_settings.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct PlannedNotification {
  std::int64_t id = 0;
  ReminderCategory category = ReminderCategory::renewal;
  time::WallTime at;
  // Already in the app's language.
  std::string title;
  std::string body;
  // What a tap opens: "catalog", "home" or a renewal target ("service_renewal:<id>[:autorenew]").
  std::string payload = "home";
  // The key of the backend notice that can take this reminder over; "suspended_event" also
  // marks a reminder shown at once instead of scheduled. May be empty.
  std::string serverKey;

  // "PlannedNotification(#41100 checkout 2026-03-05T10:00:00.000Z "title")", for logs.
  std::string toString() const;

  friend bool operator==(const PlannedNotification&, const PlannedNotification&) = default;
};

}  // namespace korvel::app
