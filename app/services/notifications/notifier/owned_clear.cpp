// The reminder notifications an account owns: the ids tracked in the preferences, and their
// withdrawal when the account changes or a new plan replaces the old one.

#include <memory>
#include <set>
#include <vector>

#include "app/services/notifications/notifier/notifier_state.h"
#include "app/services/notifications/notifier/owned_ids.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"

namespace korvel::app::notifier {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::set<int> storedOwnedIds(const Preferences& prefs) {
  return readOwnedIds(prefs.getStringList(kOwnedIdsKey).value_or(std::vector<std::string>{}));
}

}  // namespace

Task<> trackOwned(ReminderAccountScope scope, int id) {
  if (!isReminderId(id) || !scope.mayStore()) co_return;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!scope.mayStore()) co_return;
  NotifierState& s = state();
  s.ownedIds.insert(id);
  // Futures are made before their awaits: g++ 12 mishandles temporaries inside co_await.
  Future<bool> writing = prefs->setStringList(kOwnedIdsKey, ownedIdTexts(s.ownedIds));
  co_await writing;
}

Task<bool> cancelOwned(ReminderAccountScope scope, bool includeDelivered) {
  if (!scope.isCurrent() || !state().initialized) co_return false;
  std::shared_ptr<plugins::LocalNotifications> plugin = state().plugin;
  if (!plugin) co_return false;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!scope.isCurrent()) co_return false;

  std::set<int> tracked = state().ownedIds;
  tracked.merge(storedOwnedIds(*prefs));
  std::set<int> cancelling;
  if (includeDelivered) cancelling = tracked;
  const std::vector<int> pending = co_await plugin->pendingIds();
  if (!scope.isCurrent()) co_return false;
  for (int id : pending) {
    if (isReminderId(id)) cancelling.insert(id);
  }
  if (includeDelivered) {
    std::vector<int> delivered;
    try {
      delivered = co_await plugin->deliveredIds();
    } catch (...) {
      delivered.clear();  // what cannot be listed is cancelled through the tracked ids alone
    }
    if (!scope.isCurrent()) co_return false;
    for (int id : delivered) {
      if (isReminderId(id)) cancelling.insert(id);
    }
  }
  for (int id : cancelling) {
    if (!scope.isCurrent()) co_return false;
    co_await plugin->cancel(id);
  }
  if (!scope.isCurrent()) co_return false;

  std::set<int> remaining;
  for (int id : tracked) {
    if (!cancelling.contains(id)) remaining.insert(id);
  }
  Future<bool> saving = remaining.empty() ? prefs->remove(kOwnedIdsKey)
                                          : prefs->setStringList(kOwnedIdsKey, ownedIdTexts(remaining));
  const bool saved = co_await saving;
  if (!saved) throw LocalNotifierException("Reminder cleanup ledger was not saved");
  if (!scope.isCurrent()) co_return false;
  state().ownedIds = std::move(remaining);
  co_return true;
}

Task<bool> flushOwnerClear() {
  while (state().ownerClearPending) {
    const ReminderAccountScope scope = ReminderAccount::capture();
    Task<bool> cancelling = cancelOwned(scope, true);
    const bool cleared = co_await cancelling;
    if (!scope.isCurrent()) continue;  // the account moved on: clear again for the new one
    if (!cleared) co_return false;
    state().ownerClearPending = false;
  }
  co_return true;
}

Task<> requireOwnerClear() {
  // Named before its await: g++ 12 frees this frame early for a task made inside a
  // co_await in a condition.
  Task<bool> flushing = flushOwnerClear();
  if (!co_await flushing) {
    throw LocalNotifierException("Reminder owner cleanup awaits plugin initialization");
  }
}

void accountChanged() {
  NotifierState& s = state();
  s.ownerClearPending = true;
  s.blockedClearPending = true;
  Future<bool> owners = s.queue->add([] { return flushOwnerClear(); });
  owners.onComplete([](const Future<bool>& done) {
    if (std::exception_ptr e = done.error()) {
      log::warning(kLogTag, "LocalNotifier: account clear failed: " + toolkit::async::messageOf(e));
    }
  });
  owners.ignore();
  s.queue->add([] { return flushBlockedClear(); }).ignore();
}

}  // namespace korvel::app::notifier
