// Block-rule notices: shown only for an owner that is still current, remembered in the
// block-notice ledger first, and withdrawn together when their owner retires or the account
// changes.

#include <set>

#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/notifier/notification_details.h"
#include "app/services/notifications/notifier/notifier_state.h"

namespace korvel::app {

using notifier::state;
using toolkit::async::Future;
using toolkit::async::Task;

namespace notifier {

// Answers true when no clear is pending any more. The pending flag is lowered last, so an
// exception from a cancel or from the ledger leaves it raised and the next call goes through the
// inventory again.
Task<bool> flushBlockedClear() {
  if (!state().blockedClearPending) co_return true;
  const std::set<int> shown = co_await BlockedOsLedger::inventory();
  // Notices in the ledger cannot be cancelled before the service is initialised, so the clear
  // stays pending. With an empty ledger there is nothing to cancel and it can finish.
  if (!shown.empty() && !state().initialized) co_return false;
  std::shared_ptr<plugins::LocalNotifications> plugin = state().plugin;
  for (int id : shown) {
    if (plugin) co_await plugin->cancel(id);
  }
  co_await BlockedOsLedger::forgetInventory();
  state().blockedOwnerEpoch.reset();
  state().blockedClearPending = false;
  co_return true;
}

}  // namespace notifier

namespace {

bool ownerCurrent(const BlockedOsOwnerPtr& owner) { return owner && owner->isCurrent(); }

// The owner is tested after each wait because withdrawBlockedOwner retires it directly, outside
// the queue, possibly while this item is suspended.
Task<bool> showBlockedTask(BlockedOsNotice notice) {
  const BlockedOsOwnerPtr owner = notice.owner;
  if (!ownerCurrent(owner) || !owner->valid() || !notice.valid()) co_return false;
  // Named before its await: g++ 12 mishandles temporaries inside co_await.
  Task<bool> clearing = notifier::flushBlockedClear();
  if (!co_await clearing) co_return false;
  if (!ownerCurrent(owner)) co_return false;
  // Remembered before it is shown: flushBlockedClear cancels only ids from the ledger, so a notice
  // shown first could stay on screen if remembering then failed.
  Future<bool> remembering = BlockedOsLedger::remember(notice);
  if (!co_await remembering) co_return false;
  if (!ownerCurrent(owner)) co_return false;
  // Lets withdrawBlockedOwner tell whether the notices to clear belong to the owner being
  // withdrawn.
  state().blockedOwnerEpoch = owner->ownerEpoch();
  std::shared_ptr<plugins::LocalNotifications> plugin = state().plugin;
  if (state().initialized && plugin) {
    plugins::NotificationRequest request{.id = notice.id,
                                         .title = notice.title,
                                         .body = notice.body,
                                         .payload = notice.payload(),
                                         .button = notifier::blockedNoticeButton(notice)};
    co_await plugin->show(std::move(request));
  }
  const bool current = ownerCurrent(owner);
  // The owner retired while the notice was being shown, so it may be on screen; the raised flag
  // makes the next flush cancel it.
  if (!current) state().blockedClearPending = true;
  co_return current;
}

}  // namespace

Future<bool> LocalNotifier::showBlockedOwned(BlockedOsNotice notice) {
  notifier::ensureInstance();
  return state().queue->add([notice = std::move(notice)]() mutable { return showBlockedTask(std::move(notice)); });
}

Future<void> LocalNotifier::withdrawBlockedOwner(BlockedOsOwnerPtr owner) {
  notifier::ensureInstance();
  if (!owner) return toolkit::async::makeReadyFuture();
  // Retired at once and not in the queue, so that a show already running or waiting there sees it
  // at its next test.
  owner->retire();
  // A different epoch means the notices last shown are not this owner's, and clearing would remove
  // another owner's. A finished clear empties the epoch, so a repeated withdrawal also ends here.
  if (state().blockedOwnerEpoch != owner->ownerEpoch()) return toolkit::async::makeReadyFuture();
  state().blockedClearPending = true;
  return state().queue->add([] { return notifier::flushBlockedClear(); }).then([](bool) {});
}

}  // namespace korvel::app
