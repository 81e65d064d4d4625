/*
 * Keeps an account's reminder history as JSON text in its preferences and mirrors it in one
 * process-wide list. A change is handed to mutate as a function over a list; its queued turn reads
 * the stored text, applies the function, prunes, sorts, writes and then publishes. The scope is
 * checked again before writing and before publishing, since the account can change while a turn
 * waits. Shared state also holds the list's owner, a counter that tells a slow restore it is
 * outdated, and the texts to fall back on after an unconfirmed write.
 */
#include "app/services/notifications/reminders/reminder_log.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>

#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Entries = std::vector<LoggedReminder>;

namespace {

constexpr time::Duration kKeepFor = std::chrono::seconds(3'888'000);  // 45 days
constexpr std::size_t kMaxEntries = 100;
// A full log of 100 entries is far below this; anything larger is not ours.
constexpr std::size_t kMaxStoredBytes = 1 << 20;

struct LogState {
  async::ValueNotifier<Entries> items;
  // Raised whenever a new list is published.
  int changes = 0;
  // The owner the published list was read or written for: its entries carry this owner.
  std::string publishedOwner;
  // Storage key -> the last text known to be on disk (none: nothing), while a later write
  // of that key is not confirmed.
  std::map<std::string, std::optional<std::string>, std::less<>> unconfirmed;
};

// Built on first use, so the account listener is registered once. On an account change it raises
// the counter, which makes a restore in progress drop its result, and clears the owner, so that
// visible refuses entries of the former account.
LogState& state() {
  static auto* s = [] {
    auto* created = new LogState;  // never freed: the account listener refers to it
    ReminderAccount::addListener([created] {
      ++created->changes;
      created->publishedOwner.clear();
      created->items.setValue({});
    });
    return created;
  }();
  return *s;
}

time::WallTime now() {
  const async::Executor* executor = async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

void publish(const ReminderAccountScope& scope, Entries list) {
  LogState& s = state();
  ++s.changes;
  s.publishedOwner = scope.owner();
  s.items.setValue(std::move(list));
}

// The text reads see: the unconfirmed one when a write is pending confirmation.
std::optional<std::string> knownText(const Preferences& prefs, const std::string& key) {
  const LogState& s = state();
  // The mapped value may itself be none: the key is then read as absent, whatever the preferences
  // return for it after the failed write.
  if (const auto found = s.unconfirmed.find(key); found != s.unconfirmed.end()) return found->second;
  return prefs.getString(key);
}

// Yields an empty list for absent or malformed text and for a document naming another owner, so a
// change made on top of it starts afresh. A single bad item is left out without losing the rest.
Entries readStored(const Preferences& prefs, const ReminderAccountScope& scope) {
  const std::optional<std::string> text = knownText(prefs, scope.key(ReminderLog::kKey));
  if (!text || text->empty()) return {};
  const std::optional<json::Json> document = json::readBounded(*text, kMaxStoredBytes);
  if (!document || !document->is_object()) return {};
  const auto owner = document->find("owner");
  if (owner == document->end() || !owner->is_string() || owner->get<std::string>() != scope.owner()) return {};
  const auto items = document->find("items");
  if (items == document->end() || !items->is_array()) return {};
  Entries list;
  for (const json::Json& item : *items) {
    if (std::optional<LoggedReminder> entry = LoggedReminder::fromJson(item)) list.push_back(std::move(*entry));
  }
  return list;
}

// The id alone does not identify a row, because plans reuse fixed ids: 41100 is the first step of
// every checkout plan. Read and hidden marks are left out so that a row still matches after they
// change.
bool sameRow(const LoggedReminder& a, const LoggedReminder& b) {
  return a.id == b.id && a.firesAt == b.firesAt && a.title == b.title && a.body == b.body;
}

// The entry belongs to the signed-in owner's published list.
bool visible(const LoggedReminder& entry) {
  // The owner is captured anew on each call, so the same test, repeated inside the queued turn,
  // refuses an entry whose account has since gone.
  const std::string owner = ReminderAccount::capture().owner();
  const LogState& s = state();
  if (owner.empty() || s.publishedOwner != owner) return false;
  const Entries& published = s.items.value();
  return std::any_of(published.begin(), published.end(), [&](const LoggedReminder& e) {
    return sameRow(e, entry) && e.payload == entry.payload;
  });
}

using Transform = std::function<Entries(Entries)>;
using Admission = std::function<bool()>;

// The parameters are taken by value because they must outlive the suspension at the write. A false
// result does not prove that nothing was stored: the scope may have ended after the write was
// confirmed.
Task<bool> mutateTurn(ReminderAccountScope scope, Transform transform, Admission admission, bool preserveHistory,
                      std::shared_ptr<Preferences> prefs) {
  if (!scope.mayStore()) co_return false;
  if (admission && !admission()) co_return false;
  Entries list = transform(readStored(*prefs, scope));
  const time::WallTime at = now();
  if (!preserveHistory) {
    // The bound is strict: at noon on day 50 an entry from noon on day 5 goes and one a second
    // younger stays. Entries still ahead pass too.
    std::erase_if(list, [&](const LoggedReminder& e) { return !(e.firesAt > at - kKeepFor); });
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const LoggedReminder& a, const LoggedReminder& b) { return a.firesAt > b.firesAt; });
  if (!preserveHistory && list.size() > kMaxEntries) list.resize(kMaxEntries);
  if (!scope.mayStore()) co_return false;

  const std::string key = scope.key(ReminderLog::kKey);
  // Must be taken before the write. After two failures in a row it still names the last confirmed
  // text: with A on disk, a failed write of B records A, and a failed write of C finds A through
  // knownText and records it again.
  const std::optional<std::string> previous = knownText(*prefs, key);
  json::Json items = json::Json::array();
  for (const LoggedReminder& e : list) items.push_back(e.toJson());
  const json::Json document{{"owner", scope.owner()}, {"items", std::move(items)}};
  bool kept = false;
  try {
    Future<bool> writing = prefs->setString(key, document.dump());
    kept = co_await writing;
  } catch (...) {
    state().unconfirmed[key] = previous;
    throw;
  }
  if (!kept) {
    state().unconfirmed[key] = previous;
    co_return false;
  }
  state().unconfirmed.erase(key);
  if (!scope.isCurrent()) co_return false;
  publish(scope, std::move(list));
  co_return scope.isCurrent();
}

Future<bool> mutate(const ReminderAccountScope& scope, Transform transform, Admission admission = {},
                    bool preserveHistory = false) {
  if (!scope.mayStore()) return async::makeReadyFuture(false);
  Future<std::optional<bool>> turn = ReminderOwnedPreferences::run<bool>(
      scope, [scope, transform = std::move(transform), admission = std::move(admission),
              preserveHistory](std::shared_ptr<Preferences> prefs) -> Future<bool> {
        return mutateTurn(scope, transform, admission, preserveHistory, std::move(prefs));
      });
  return turn.then([](std::optional<bool> done) { return done.value_or(false); });
}

Task<void> drop(Future<bool> work) {
  (void)co_await work;
}

Task<void> restoreTask(ReminderAccountScope scope) {
  // Compared after the read: if the counter was 4 here and a recorded plan or an account change
  // made it 5 meanwhile, the list just read is outdated and is dropped.
  const int changes = state().changes;
  Future<std::optional<Entries>> reading = ReminderOwnedPreferences::run<Entries>(
      scope, [scope](std::shared_ptr<Preferences> prefs) { return async::makeReadyFuture(readStored(*prefs, scope)); });
  std::optional<Entries> list = co_await reading;
  if (!list || !scope.isCurrent() || state().changes != changes) co_return;
  publish(scope, std::move(*list));
}

Task<bool> setHiddenTask(LoggedReminder entry, bool hidden) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  if (!scope.mayStore() || !visible(entry)) co_return false;
  // Shared, because the transform runs later and in copies of the function object; a plain
  // captured flag would not reach this coroutine.
  auto found = std::make_shared<bool>(false);
  Future<bool> saving = mutate(
      scope,
      [entry, hidden, found](Entries list) {
        for (LoggedReminder& e : list) {
          if (!sameRow(e, entry)) continue;
          e = e.copyWith(std::nullopt, hidden);
          *found = true;
          break;
        }
        return list;
      },
      [entry] { return visible(entry); });
  const bool saved = co_await saving;
  co_return saved && *found && scope.isCurrent();
}

Task<bool> clearTurn(ReminderAccountScope scope, std::shared_ptr<Preferences> prefs) {
  if (!scope.mayStore()) co_return false;
  const std::string key = scope.key(ReminderLog::kKey);
  const std::optional<std::string> previous = knownText(*prefs, key);
  bool confirmed = false;
  try {
    Future<bool> removing = prefs->remove(key);
    confirmed = co_await removing;
  } catch (...) {
    state().unconfirmed[key] = previous;
    throw;
  }
  if (confirmed) {
    state().unconfirmed.erase(key);
  } else {
    state().unconfirmed[key] = previous;
  }
  co_return confirmed;
}

Task<void> clearTask() {
  const ReminderAccountScope scope = ReminderAccount::capture();
  // Emptied before the removal is queued, so the list clears without waiting for storage;
  // publishing also raises the counter and so cancels the result of a restore in progress.
  if (scope.isCurrent()) publish(scope, {});
  Future<std::optional<bool>> removing = ReminderOwnedPreferences::run<bool>(
      scope, [scope](std::shared_ptr<Preferences> prefs) -> Future<bool> { return clearTurn(scope, std::move(prefs)); });
  (void)co_await removing;
}

}  // namespace

async::ValueNotifier<Entries>& ReminderLog::items() { return state().items; }

Future<void> ReminderLog::restore(std::optional<ReminderAccountScope> scope) {
  return restoreTask(scope ? std::move(*scope) : ReminderAccount::capture());
}

Future<void> ReminderLog::recordPlan(std::vector<PlannedNotification> plan, ReminderAccountScope scope) {
  return drop(mutate(scope, [plan = std::move(plan)](Entries list) {
    const time::WallTime at = now();
    // Entries still ahead come from an earlier plan and give way to the new one; those already due
    // stay as history. The time is read inside the turn, so an entry that falls due while the
    // change is queued is kept.
    std::erase_if(list, [&](const LoggedReminder& e) { return e.firesAt > at; });
    for (const PlannedNotification& p : plan) {
      const bool logged = std::any_of(list.begin(), list.end(), [&](const LoggedReminder& e) { return e.id == p.id; });
      if (logged) continue;
      list.push_back({.id = p.id,
                      .category = p.category,
                      .title = p.title,
                      .body = p.body,
                      .payload = p.payload,
                      .firesAt = p.at});
    }
    return list;
  }));
}

Future<void> ReminderLog::recordShown(std::string title, std::string body, ReminderCategory category, std::int64_t id,
                                      std::string payload, ReminderAccountScope scope) {
  return drop(mutate(scope, [title = std::move(title), body = std::move(body), category, id,
                             payload = std::move(payload)](Entries list) {
    // A reminder shown now replaces the logged entry of the same id, planned or past; the new
    // entry starts unread and visible.
    std::erase_if(list, [&](const LoggedReminder& e) { return e.id == id; });
    list.push_back({.id = id, .category = category, .title = title, .body = body, .payload = payload, .firesAt = now()});
    return list;
  }));
}

Future<void> ReminderLog::markRead(LoggedReminder entry) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  // An entry already read keeps its first read time. Visibility is tested again in the turn,
  // because the published list can change while the work waits.
  if (entry.readAt || !visible(entry)) return async::makeReadyFuture();
  return drop(mutate(
      scope,
      [entry](Entries list) {
        for (LoggedReminder& e : list) {
          if (!sameRow(e, entry)) continue;
          e = e.copyWith(std::optional<time::WallTime>(now()), std::nullopt);
          break;
        }
        return list;
      },
      [entry] { return visible(entry); }));
}

Future<bool> ReminderLog::setHidden(LoggedReminder entry, bool hidden) { return setHiddenTask(std::move(entry), hidden); }

Future<bool> ReminderLog::markReadSnapshot(std::vector<LoggedReminder> snapshot, time::WallTime cutoff,
                                           ReminderAccountScope scope) {
  // The snapshot's entries carry this owner when the list they were taken from was published
  // for it and no other account's list has been published since.
  if (!scope.mayStore() || state().publishedOwner != scope.owner()) return async::makeReadyFuture(false);
  // History is preserved so that marking entries read does not prune the log as a side effect; the
  // sort still applies.
  return mutate(
      scope,
      [snapshot = std::move(snapshot), cutoff](Entries list) {
        return applyReadSnapshot(std::move(list), snapshot, cutoff, now());
      },
      [scope] { return scope.isCurrent(); }, /*preserveHistory=*/true);
}

std::vector<LoggedReminder> ReminderLog::applyReadSnapshot(std::vector<LoggedReminder> list,
                                                           const std::vector<LoggedReminder>& snapshot,
                                                           time::WallTime cutoff, time::WallTime /*now*/) {
  // Applied to the stored entry and to its snapshot copy alike, so an entry read or hidden on
  // either side keeps its state. With a cutoff of 12:00, an entry due at 12:00 qualifies and one
  // due at 12:01 does not.
  const auto markable = [cutoff](const LoggedReminder& e) { return !e.readAt && !e.hidden && e.firesAt <= cutoff; };
  for (LoggedReminder& e : list) {
    if (!markable(e)) continue;
    const bool taken = std::any_of(snapshot.begin(), snapshot.end(), [&](const LoggedReminder& s) {
      return markable(s) && s.id == e.id && s.category == e.category && s.firesAt == e.firesAt && s.title == e.title &&
             s.body == e.body && s.payload == e.payload;
    });
    if (taken) e = e.copyWith(std::optional<time::WallTime>(cutoff), std::nullopt);
  }
  return list;
}

Future<void> ReminderLog::clear() { return clearTask(); }

}  // namespace korvel::app
