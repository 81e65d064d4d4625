/*
 * Turns the account's service list into the records the reminder plan works from, in list order
 * with null entries skipped, and joins in each billing issue's first-seen time by service id.
 */
#include "app/services/notifications/scheduler/reminder_services.h"

namespace korvel::app {

std::vector<ReminderService> reminderServices(const ActiveServiceList& services,
                                              const std::map<std::string, time::WallTime>& billingIssueSince) {
  std::vector<ReminderService> out;
  for (const ActiveServicePtr& service : services) {
    if (!service) continue;
    ReminderService r;
    r.id = service->id();
    r.location = service->location();
    // Only an empty paid-until text falls back to the renewal date.
    r.paidUntil = reminderTimeFromText(!service->paidUntil().empty() ? service->paidUntil() : service->renewalDate());
    r.autoRenew = service->autoRenew();
    r.billingMode = service->billingMode();
    r.billingIssue = service->billingIssue();
    // An id missing from the map leaves the start at its default, even if the service has an
    // issue.
    if (const auto since = billingIssueSince.find(r.id); since != billingIssueSince.end()) {
      r.billingIssueSince = since->second;
    }
    if (!service->trialUntil().empty()) r.trialUntil = reminderTimeFromText(service->trialUntil());
    r.isGuest = service->isGuest();
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace korvel::app
