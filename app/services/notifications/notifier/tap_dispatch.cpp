// Taps on notifications: while the app runs (the service's responses) and the one that
// started the app. A reminder's tap counts only for the account that owns it and while its
// reminder log entry is shown; a block-rule notice's tap goes to the block-notice handler.

#include <algorithm>
#include <string_view>

#include "app/services/api/my_api.h"
#include "app/services/notifications/notifier/notifier_state.h"
#include "app/services/notifications/notifier/owned_ids.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/log/log.h"

namespace korvel::app::notifier {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

inline constexpr const char* kBlockedExplainAction = "korvel_blocked_explain";

bool isBlockedNotice(const std::string& payload, std::optional<int> id) {
  return (id && BlockedOsNotice::isBlockedId(*id)) || BlockedOsNotice::isBlockedPayload(payload);
}

bool isOwned(const std::string& payload, std::optional<int> id) {
  return isReminderId(id) || std::string_view(payload).starts_with(kOwnedPayloadPrefix);
}

// The entry that proves a reminder tap: shown (not hidden), same payload and, when the
// service reported an id, the same id.
bool loggedAndShown(const std::string& inner, std::optional<int> id) {
  const std::vector<LoggedReminder>& entries = ReminderLog::items().value();
  return std::any_of(entries.begin(), entries.end(), [&](const LoggedReminder& entry) {
    return !entry.hidden && entry.payload == inner && (!id || entry.id == *id);
  });
}

// A click can reach the app while the notice it is on is still being recorded: the desktop
// answers the show before the reminder log has the entry. An owned tap that finds no entry
// therefore waits for the notifier's work queued before it (that show and its record), then
// looks again.
Task<bool> loggedOnceShowsSettle(std::string inner, std::optional<int> id) {
  if (loggedAndShown(inner, id)) co_return true;
  Future<void> settled = state().queue->add([] { return toolkit::async::makeReadyFuture(); });
  co_await settled;
  co_return loggedAndShown(inner, id);
}

Task<bool> tapReady() {
  LocalNotifier::TapReady check = state().waitForTapReady;
  if (!check) co_return true;
  // Made before the await: g++ 12 mishandles temporaries inside co_await.
  Future<bool> ready = check();
  co_return co_await ready;
}

Task<> handleBlockedTap(std::string payload, std::optional<int> id, std::optional<std::string> actionId) {
  LocalNotifier::BlockedTapHandler handler = state().blockedTap;
  if (!handler) co_return;
  // Made before the await: g++ 12 mishandles temporaries inside co_await.
  Future<void> handling = handler(std::move(payload), id, std::move(actionId));
  co_await handling;
}

}  // namespace

void onResponse(const plugins::NotificationResponse& response) {
  if (response.type == plugins::NotificationResponseType::dismissed || response.payload.empty()) return;
  dispatchTap(response.payload, response.id, response.actionId, nullptr, std::nullopt).ignore();
}

Task<> dispatchTap(std::string payload, std::optional<int> id, std::optional<std::string> actionId,
                   LocalNotifier::TapHandler callback, std::optional<ReminderAccountScope> given) {
  if (openBlockedFallback(payload, actionId)) co_return;
  const ReminderAccountScope scope = given ? *given : ReminderAccount::capture();
  if (!scope.isCurrent()) co_return;
  if (isBlockedNotice(payload, id)) {
    if (actionId && !actionId->empty() && *actionId != kBlockedExplainAction && *actionId != payload) co_return;
    try {
      Task<> handling = handleBlockedTap(payload, id, actionId);
      co_await handling;
    } catch (...) {
      // the block-notice handler reports its own failures
    }
    co_return;
  }
  if (!callback) callback = state().onTap;
  std::string delivered = payload;
  if (isOwned(payload, id)) {
    const std::string prefix = ownedPrefix(scope.owner());
    if (!scope.mayStore() || !std::string_view(payload).starts_with(prefix)) co_return;
    delivered = payload.substr(prefix.size());
    Task<bool> logged = loggedOnceShowsSettle(delivered, id);
    if (!co_await logged) co_return;
    if (!scope.isCurrent()) co_return;
  }
  if (callback) callback(std::move(delivered), id);
}

Task<> dispatchColdTap(std::string payload, std::optional<int> id, std::optional<std::string> actionId,
                       ReminderAccountScope scope) {
  if (LocalNotifier::blockedFallbackTarget(payload)) {
    Task<bool> ready = tapReady();
    if (!co_await ready) co_return;
    openBlockedFallback(payload, actionId);
    co_return;
  }
  if (isBlockedNotice(payload, id)) {
    Task<bool> ready = tapReady();
    if (!co_await ready) co_return;
    const ReminderAccountScope fresh = ReminderAccount::capture();
    if (!scope.isCurrent()) {
      // Signed out at init, then the stored session was restored: the same run's account.
      const std::optional<int> restored = TokenRefresh::sessionRestoredRevision();
      if (!scope.owner().empty() || restored != MyAPI::accountRevision().value()) co_return;
    }
    if (fresh.mayStore()) {
      Task<> handling = handleBlockedTap(payload, id, actionId);
      co_await handling;
    }
    co_return;
  }
  if (!scope.isCurrent() || !state().onTap) co_return;
  if (isOwned(payload, id)) {
    if (!scope.mayStore()) co_return;
    Future<void> restoring = ReminderLog::restore(scope);
    co_await restoring;
    if (!scope.mayStore()) co_return;
  }
  Task<bool> ready = tapReady();
  if (!co_await ready) co_return;
  if (!scope.isCurrent()) co_return;
  Task<> dispatching = dispatchTap(std::move(payload), id, std::move(actionId), state().onTap, scope);
  co_await dispatching;
}

}  // namespace korvel::app::notifier
