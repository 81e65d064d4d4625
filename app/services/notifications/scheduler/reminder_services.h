#pragma once

// The account's services as the reminder plan reads them: dates read from their texts
// (the paid-until text, else the renewal date), the billing issue with the time it was
// first seen.
//
//   std::vector<ReminderService> services = reminderServices(list, billingIssueSince);

#include <map>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "lib/time/clock.h"

namespace korvel::app {

std::vector<ReminderService> reminderServices(const ActiveServiceList& services,
                                              const std::map<std::string, time::WallTime>& billingIssueSince);

}  // namespace korvel::app
