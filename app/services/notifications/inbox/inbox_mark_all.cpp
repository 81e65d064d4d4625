#include "app/services/notifications/inbox/inbox_mark_all.h"

#include <algorithm>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/server_calls/inbox_calls.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

time::WallTime wallNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// Both stores re-read under the scope, at the same time as the reminders' read mark; their
// truth values in that order.
Task<std::vector<bool>> reread(AccountRequestScope scope, std::vector<LoggedReminder> snapshot, time::WallTime cutoff,
                               ReminderAccountScope reminders) {
  Future<bool> announcements = Announcements::refreshReadState(scope);
  Future<bool> notifications = ServerNotifications::refreshReadState(scope);
  std::optional<Future<bool>> delivered;
  if (!snapshot.empty()) delivered = ReminderLog::markReadSnapshot(std::move(snapshot), cutoff, reminders);
  std::vector<bool> parts;
  parts.push_back(co_await announcements);
  parts.push_back(co_await notifications);
  if (delivered) parts.push_back(co_await *delivered);
  co_return parts;
}

}  // namespace

std::map<std::string, Future<InboxMarkAllResult>>& InboxMarkAll::_pending() {
  static auto* pending = new std::map<std::string, Future<InboxMarkAllResult>>;
  return *pending;
}

Future<InboxMarkAllResult> InboxMarkAll::run(AccountRequestScope scope) {
  if (!scope.isCurrent() || !MyAPI::accessToken) return toolkit::async::makeReadyFuture(InboxMarkAllResult::superseded);
  const std::string key = scope.owner() + ":" + std::to_string(scope.expectedAccountRevision());
  if (auto joined = _pending().find(key); joined != _pending().end()) return joined->second;

  const ReminderAccountScope reminders = ReminderAccount::capture();
  const time::WallTime cutoff = wallNow();
  std::vector<LoggedReminder> snapshot;
  for (const LoggedReminder& r : ReminderLog::items().value()) {
    if (!r.readAt && !r.hidden && r.firesAt <= cutoff) snapshot.push_back(r);
  }
  Future<InboxMarkAllResult> running = execute(
      [scope] { return scope.isCurrent(); },
      [scope, snapshot, cutoff, reminders] { return reread(scope, snapshot, cutoff, reminders).future(); },
      [scope] { return markInboxAllRead(scope).future(); });
  _pending()[key] = running;
  running.onComplete([key](const Future<InboxMarkAllResult>& done) {
    auto it = _pending().find(key);
    if (it != _pending().end() && it->second == done) _pending().erase(it);
  });
  return running;
}

Future<InboxMarkAllResult> InboxMarkAll::execute(CurrencyCheck isCurrent, Reread reread, ServerCall serverCall) {
  return executeTask(std::move(isCurrent), std::move(reread), std::move(serverCall));
}

Task<InboxMarkAllResult> InboxMarkAll::executeTask(CurrencyCheck isCurrent, Reread reread, ServerCall serverCall) {
  if (!isCurrent()) co_return InboxMarkAllResult::superseded;
  std::optional<InboxReadAllReceipt> receipt;
  try {
    Future<std::optional<InboxReadAllReceipt>> calling = serverCall();
    receipt = co_await calling;
  } catch (...) {
    receipt.reset();
  }
  if (!isCurrent()) co_return InboxMarkAllResult::superseded;
  if (!receipt) co_return InboxMarkAllResult::failed;
  std::vector<bool> parts;
  bool rereadFailed = false;
  try {
    Future<std::vector<bool>> rereading = reread();
    parts = co_await rereading;
  } catch (...) {
    rereadFailed = true;
  }
  if (rereadFailed) co_return isCurrent() ? InboxMarkAllResult::reconciliationFailed : InboxMarkAllResult::superseded;
  if (!isCurrent()) co_return InboxMarkAllResult::superseded;
  if (parts.empty() || std::find(parts.begin(), parts.end(), false) != parts.end()) {
    co_return InboxMarkAllResult::reconciliationFailed;
  }
  try {
    Future<void> badge = InboxSync::writeBadge();
    co_await badge;
  } catch (...) {
  }
  co_return isCurrent() ? InboxMarkAllResult::success : InboxMarkAllResult::superseded;
}

}  // namespace korvel::app
