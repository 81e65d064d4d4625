#include "app/services/notifications/inbox/inbox_sync.h"

#include <optional>
#include <vector>

#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

struct PushState {
  int generation = 0;
  toolkit::async::Timer retry;
};

PushState& pushState() {
  static auto* s = new PushState;  // never freed: a retry may fire after any owner is gone
  return *s;
}

}  // namespace

std::function<Future<void>()>& InboxSync::badgeWriter() {
  static auto* writer = new std::function<Future<void>()>;
  return *writer;
}

Future<void> InboxSync::writeBadge() {
  const std::function<Future<void>()>& writer = badgeWriter();
  return writer ? writer() : toolkit::async::makeReadyFuture();
}

Future<void> InboxSync::refresh() { return refreshTask(); }

bool InboxSync::lastRefreshFailed() {
  return Announcements::lastRefreshFailed() || ServerNotifications::lastRefreshFailed();
}

Task<void> InboxSync::refreshTask() {
  std::vector<Future<void>> both{Announcements::refresh(true), ServerNotifications::refresh(true)};
  Future<void> all = toolkit::async::whenAll(std::move(both));
  co_await all;
  Future<void> badge = writeBadge();
  co_await badge;
}

Future<void> InboxSync::receivedPush() { return pushTask(); }

Task<void> InboxSync::pushTask() {
  PushState& s = pushState();
  const int generation = ++s.generation;
  s.retry.cancel();
  Future<void> first = refresh();
  co_await first;
  if (s.generation == generation) _scheduleRetry(0, generation);
}

void InboxSync::_scheduleRetry(std::size_t step, int pushGeneration) {
  if (step >= kRetryDelays.size()) return;
  pushState().retry = toolkit::async::Timer(kRetryDelays[step], [step, pushGeneration] {
    retryTask(step, pushGeneration).future().ignore();
  });
}

Task<void> InboxSync::retryTask(std::size_t step, int pushGeneration) {
  Future<void> again = refresh();
  co_await again;
  if (pushState().generation == pushGeneration && step + 1 < kRetryDelays.size()) _scheduleRetry(step + 1, pushGeneration);
}

bool InboxSync::retryPending() { return pushState().retry.isActive(); }

void InboxSync::reset() {
  PushState& s = pushState();
  s.retry.cancel();
  s.generation = 0;
}

}  // namespace korvel::app
