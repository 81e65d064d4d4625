#pragma once

// ReminderLog: the signed-in account's history of local reminders, kept in the preferences
// per account ("reminder_log_v1" under the account's key; 45 days, at most 100 entries) and
// published in memory for the inbox and its unread count. The notifier records every plan it
// applies and every reminder it shows; the inbox marks entries read or hidden. Another
// account never sees the entries: an account change publishes an empty list.
//
//   auto handle = ReminderLog::items().addScopedListener(redraw);
//   co_await ReminderLog::restore();
//   co_await ReminderLog::recordPlan(plan, scope);
//   bool hidden = co_await ReminderLog::setHidden(entry, true);
//
// Every change runs through the owned preference queue and starts from the stored state;
// a change whose scope stopped being current on the way is not published.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/notifications/reminders/planned_notification.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

struct LoggedReminder {
  std::int64_t id = 0;
  ReminderCategory category = ReminderCategory::renewal;
  std::string title;
  std::string body;
  std::string payload = "home";
  time::WallTime firesAt;
  std::optional<time::WallTime> readAt;
  bool hidden = false;

  // Its time has come (not after `now`): only these count for the inbox.
  bool delivered(time::WallTime now) const { return firesAt <= now; }
  LoggedReminder copyWith(std::optional<std::optional<time::WallTime>> readAt,
                          std::optional<bool> hidden) const;

  // {"id", "category", "title", "body", "payload", "fires_at", "read_at", "hidden"}.
  json::Json toJson() const;
  // None for a value that is not such an entry (no integer id, an empty title, no time).
  static std::optional<LoggedReminder> fromJson(const json::Json& value);

  friend bool operator==(const LoggedReminder&, const LoggedReminder&) = default;
};

class ReminderLog {
 public:
  static constexpr const char* kKey = "reminder_log_v1";

  // The published entries of the signed-in account, newest first.
  static toolkit::async::ValueNotifier<std::vector<LoggedReminder>>& items();

  // Loads the account's stored entries and publishes them, unless something else was
  // published meanwhile. Default scope: a fresh capture.
  static toolkit::async::Future<void> restore(std::optional<ReminderAccountScope> scope = std::nullopt);
  static toolkit::async::Future<void> recordPlan(std::vector<PlannedNotification> plan, ReminderAccountScope scope);
  static toolkit::async::Future<void> recordShown(std::string title, std::string body, ReminderCategory category,
                                                  std::int64_t id, std::string payload, ReminderAccountScope scope);
  static toolkit::async::Future<void> markRead(LoggedReminder entry);
  // True when the change was saved for the current account.
  static toolkit::async::Future<bool> setHidden(LoggedReminder entry, bool hidden);
  // Marks read, in one write, every entry of the snapshot that fired by the cutoff.
  static toolkit::async::Future<bool> markReadSnapshot(std::vector<LoggedReminder> snapshot, time::WallTime cutoff,
                                                       ReminderAccountScope scope);
  static std::vector<LoggedReminder> applyReadSnapshot(std::vector<LoggedReminder> list,
                                                       const std::vector<LoggedReminder>& snapshot,
                                                       time::WallTime cutoff, time::WallTime now);
  // Forgets the current account's log.
  static toolkit::async::Future<void> clear();
};

}  // namespace korvel::app
