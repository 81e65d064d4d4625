#pragma once

// What the reminder scheduler remembers of an account between runs, under the account's
// own preference keys (ReminderAccountScope::key), every access through the owned
// preference queue: whether it ever had a service, when it was created or first seen
// without a service, since when each service has had its billing issue, and which
// suspended services were announced.
//
//   bool ever = co_await reminder_facts::everHadService(scope, !services.empty());
//   std::map<std::string, time::WallTime> since = co_await reminder_facts::billingIssueSince(scope, services);
//
// A signed-out or outdated scope reads nothing and writes nothing.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::reminder_facts {

inline constexpr std::string_view kEverHadService = "notifications.ever_had_service";
inline constexpr std::string_view kAccountCreatedAt = "notifications.account_created_at";
inline constexpr std::string_view kFirstSeenNoService = "notifications.first_seen_no_service";
inline constexpr std::string_view kBillingIssueSince = "notifications.billing_issue_since.v1";
inline constexpr std::string_view kSuspendedAnnounced = "notifications.suspended_announced.v1";
inline constexpr time::Duration kAccountInfoBound = std::chrono::seconds(6);

// Sets the flag when the account has services now; answers the stored flag.
toolkit::async::Task<bool> everHadService(ReminderAccountScope scope, bool hasServices);
// The stored creation time, else the account info's (stored once read), else for an
// account without services the time it was first seen so; none otherwise.
toolkit::async::Task<std::optional<time::WallTime>> registeredAt(ReminderAccountScope scope, bool hasServices);
// Per service with a billing issue: the time it was first seen (now for a new one). The
// stored list is rewritten to hold exactly these.
toolkit::async::Task<std::map<std::string, time::WallTime>> billingIssueSince(ReminderAccountScope scope,
                                                                              ActiveServiceList services);
// The backend's suspended services, each marked fresh unless announced before; an empty
// list forgets the announced ids. Empty on a failure.
toolkit::async::Task<std::vector<SuspendedReminderService>> suspended(ReminderAccountScope scope);
// Remembers these suspended services as announced.
toolkit::async::Task<> rememberAnnounced(ReminderAccountScope scope, std::vector<std::string> ids);
// Removes the scheduler's keys of the scope's owner (and its notification settings),
// stopping once the scope is no longer current.
toolkit::async::Task<> clear(ReminderAccountScope scope);

// The "<id>|<ISO time>" entries of the stored billing-issue list that read, by id.
std::map<std::string, time::WallTime> parseBillingIssueSince(const std::vector<std::string>& entries);

}  // namespace korvel::app::reminder_facts
