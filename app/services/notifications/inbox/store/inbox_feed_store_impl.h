/*
 * Keeps the list and unread count of one inbox feed in step between memory, the preferences slot
 * and the backend. A restore, refresh, read mark or hide first brings the store to the current
 * account, then works under an owner capture and a generation. Refreshes, clears, read marks and
 * hides advance the generation, which voids steps still waiting with an older one. Listeners run
 * inside setValue and may change the store themselves, so the checks are repeated after it as well
 * as after a wait.
 */
#pragma once

// The definitions of InboxFeedStore (inbox_feed_store.h); included by the sources of the
// two stores, which instantiate it for their traits.

#include <algorithm>
#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/inbox/store/inbox_feed_store.h"
#include "app/services/notifications/server_calls/inbox_calls.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

template <class Traits>
typename InboxFeedStore<Traits>::State& InboxFeedStore<Traits>::state() {
  static auto* s = new State;  // never freed: listeners and late answers may outlive any owner
  return *s;
}

// Lowering an empty count, 0 - 1, gives 0, and a server count above 2 to the power 30 gives that
// bound, which fits an int.
template <class Traits>
int InboxFeedStore<Traits>::clamped(long long count) {
  return static_cast<int>(std::clamp<long long>(count, 0, kInboxUnreadMax));
}

// Uses the executor's clock where there is one, so code run on virtual time gets virtual time; the
// system clock serves calls from outside an executor.
template <class Traits>
time::MicroTime InboxFeedStore<Traits>::wallNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return time::toMicroTime(executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow());
}

// The throttle measures with this clock rather than wallNow, so setting the device's date neither
// blocks nor frees a refresh.
template <class Traits>
time::MonoTime InboxFeedStore<Traits>::monoNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->clock().now() : time::SystemClock::instance().now();
}

// The generation moves on before the setValue calls, so a listener that starts work there notes
// the new one. A pass still running holds its own shared_ptr to the old runner and may finish.
template <class Traits>
void InboxFeedStore<Traits>::startOver(State& s) {
  ++s.generation;
  s.lastRefresh.reset();
  s.lastFetchFailed = false;
  // A pass still running for the old state gathers no new callers.
  s.refresh = std::make_shared<InboxRefresh>();
  s.items.setValue({});
  s.unread.setValue(0);
}

// Gives a pointer into the list passed in, or null when no record has the id. Replacing that list
// invalidates the pointer, so callers use it before the next setValue.
template <class Traits>
const typename Traits::Record* InboxFeedStore<Traits>::find(const std::vector<Record>& list, std::int64_t id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const Record& r) { return r.id() == id; });
  return it == list.end() ? nullptr : &*it;
}

template <class Traits>
InboxList<typename Traits::Record>& InboxFeedStore<Traits>::items() {
  _ensureOwner();
  return state().items;
}

template <class Traits>
toolkit::async::ValueNotifier<int>& InboxFeedStore<Traits>::unread() {
  _ensureOwner();
  return state().unread;
}

// Listens to the account revision once, anew if the revision object is a different one, and also
// compares on each call, so a changed token is noticed at the next access even if no listener was
// told.
template <class Traits>
void InboxFeedStore<Traits>::_ensureOwner() {
  State& s = state();
  AccountRevision& revision = MyAPI::accountRevision();
  if (s.listenedRevision != &revision || !s.listening) {
    s.listenedRevision = &revision;
    s.listening = revision.addScopedListener([] { _onAccountChanged(); });
  }
  _onAccountChanged();
}

template <class Traits>
void InboxFeedStore<Traits>::_onAccountChanged() {
  State& s = state();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  const int revision = MyAPI::accountRevision().value();
  // A named owner keeps its state when only the revision changes. An empty owner cannot tell one
  // session from the next, so there a changed revision starts over too. On first use s.owner holds
  // nothing, which differs even from the empty text.
  if (s.owner == owner && (!owner.empty() || revision == s.ownerRevision)) return;
  // Stored before startOver, whose listeners may call items() and come back here; with the old
  // owner still in place each such call would start over again.
  s.owner = owner;
  s.ownerRevision = revision;
  startOver(s);
}

// The owner check comes first, so the state the caller reads next belongs to the captured account.
template <class Traits>
InboxCacheOwner InboxFeedStore<Traits>::_captureOwner() {
  _ensureOwner();
  return InboxCacheOwner::capture();
}

// Forgets memory only: the slots in the preferences stay, and the generation is advanced, not
// zeroed, so an answer from before the reset cannot match it.
template <class Traits>
void InboxFeedStore<Traits>::reset() {
  State& s = state();
  s.listening.reset();
  s.listenedRevision = nullptr;
  s.owner.reset();
  s.ownerRevision = 0;
  startOver(s);
}

template <class Traits>
toolkit::async::Future<void> InboxFeedStore<Traits>::restore() {
  return restoreTask();
}

// Leaves the generation as it is, so a refresh under way may still apply; a refresh that applied
// during the read makes this result void.
template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::restoreTask() {
  const InboxCacheOwner owner = _captureOwner();
  State& s = state();
  const std::uint64_t generation = s.generation;
  try {
    toolkit::async::Future<std::optional<InboxCacheSlot>> reading = s.cache.read(Traits::kSlot, owner);
    const std::optional<InboxCacheSlot> slot = co_await reading;
    if (!slot || !owner.isCurrent() || s.generation != generation) co_return;
    const time::MicroTime now = wallNow();
    std::vector<Record> list;
    for (const json::Json& entry : slot->items) {
      if (std::optional<Record> record = Traits::read(entry, now)) list.push_back(std::move(*record));
    }
    long long unreadItems = 0;
    for (const Record& r : list) unreadItems += r.unread() ? 1 : 0;
    s.items.setValue(std::move(list));
    if (!owner.isCurrent() || s.generation != generation) co_return;
    // The count in the slot wins; without one the unread records are counted, so two records with
    // one read give 1.
    s.unread.setValue(clamped(slot->unread ? *slot->unread : unreadItems));
  } catch (...) {
    // A slot that cannot be read restores nothing.
  }
}

template <class Traits>
toolkit::async::Future<void> InboxFeedStore<Traits>::refresh(bool force) {
  return refreshTask(force);
}

template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::refreshTask(bool force) {
  _ensureOwner();
  // Without a token a refresh turns into a clear, which also removes the slots.
  if (!MyAPI::accessToken) {
    co_await clear();
    co_return;
  }
  State& s = state();
  // An age of 119 s returns here, 120 s goes on. A new owner, a clear or a hide empties
  // lastRefresh and so lets the next call through.
  if (!force && s.lastRefresh && monoNow() - *s.lastRefresh < kInboxRefreshThrottle) co_return;
  const std::shared_ptr<InboxRefresh> runner = s.refresh;
  toolkit::async::Future<void> pass = runner->run([] { return fetchPass().future(); }, force);
  co_await pass;
}

template <class Traits>
bool InboxFeedStore<Traits>::lastRefreshFailed() {
  _ensureOwner();
  return state().lastFetchFailed;
}

template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::fetchPass() {
  if (!MyAPI::accessToken) co_return;
  State& s = state();
  const int revision = MyAPI::accountRevision().value();
  const InboxCacheOwner owner = _captureOwner();
  // Noted after _captureOwner, which may start over and advance it.
  const std::uint64_t generation = s.generation;
  toolkit::async::Task<std::optional<Feed>> fetching = Traits::fetch(std::nullopt);
  std::optional<Feed> feed = co_await fetching;
  if (MyAPI::accountRevision().value() != revision || !owner.isCurrent() || s.generation != generation) co_return;
  // Without a feed only this flag changes: lastRefresh stays as it was, so a failed attempt does
  // not throttle the next one.
  s.lastFetchFailed = !feed;
  if (!feed) co_return;
  const std::uint64_t applied = ++s.generation;
  s.lastRefresh = monoNow();
  std::vector<Record> list = std::move(Traits::records(*feed));
  s.items.setValue(list);
  if (!owner.isCurrent() || s.generation != applied) co_return;
  s.unread.setValue(clamped(feed->unread));
  if (!owner.isCurrent() || s.generation != applied) co_return;
  co_await _persist(std::move(list), owner);
}

template <class Traits>
toolkit::async::Future<void> InboxFeedStore<Traits>::clear() {
  return clearTask();
}

template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::clearTask() {
  const InboxCacheOwner owner = _captureOwner();
  State& s = state();
  // A fetch sent before the clear now fails its generation check and cannot fill the list again.
  const std::uint64_t generation = ++s.generation;
  s.lastRefresh.reset();
  s.items.setValue({});
  if (!owner.isCurrent() || s.generation != generation) co_return;
  s.unread.setValue(0);
  if (!owner.isCurrent() || s.generation != generation) co_return;
  try {
    toolkit::async::Future<void> removing = s.cache.remove(Traits::clearedSlots(), owner);
    co_await removing;
  } catch (...) {
  }
}

template <class Traits>
toolkit::async::Future<void> InboxFeedStore<Traits>::_persist(std::vector<Record> list, InboxCacheOwner owner) {
  return persistTask(std::move(list), std::move(owner));
}

// Stores the given list with the unread count found in the state at that moment, so callers set
// the count before they persist.
template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::persistTask(std::vector<Record> list, InboxCacheOwner owner) {
  json::Json written = json::Json::array();
  for (const Record& r : list) written.push_back(r.toJson());
  try {
    toolkit::async::Future<void> writing = state().cache.write(Traits::kSlot, std::move(written), owner, state().unread.value());
    co_await writing;
  } catch (...) {
    // The cache only speeds up the next start; the list in memory stands.
  }
}

// Replaces the whole list with a copy in which the record is changed. Advancing the generation is
// left to the caller.
template <class Traits>
void InboxFeedStore<Traits>::_applyLocally(std::int64_t id, const InboxCacheOwner& owner,
                                           std::optional<time::MicroTime> readAt, std::optional<bool> dismissed) {
  if (!owner.isCurrent()) return;
  State& s = state();
  const std::uint64_t generation = s.generation;
  std::vector<Record> list = s.items.value();
  const time::MicroTime now = wallNow();
  for (Record& r : list) {
    if (r.id() == id) r = Traits::apply(r, readAt, dismissed, now);
  }
  s.items.setValue(list);
  // Not awaited: the cache runs its writes in call order, so a later persist still lands last.
  if (owner.isCurrent() && s.generation == generation) _persist(std::move(list), owner).ignore();
}

template <class Traits>
toolkit::async::Future<void> InboxFeedStore<Traits>::markRead(Record item) {
  return markReadTask(std::move(item));
}

template <class Traits>
toolkit::async::Task<void> InboxFeedStore<Traits>::markReadTask(Record item) {
  const InboxCacheOwner owner = _captureOwner();
  State& s = state();
  // The stored record decides, not the caller's copy, so marking an item twice neither lowers the
  // count twice nor sends a second request.
  const Record* found = find(s.items.value(), item.id());
  if (found == nullptr || !found->unread()) co_return;
  const std::uint64_t generation = ++s.generation;
  // The count goes first, so the slot written by _applyLocally already holds the lowered one, such
  // as 2 after 3.
  s.unread.setValue(clamped(static_cast<long long>(s.unread.value()) - 1));
  if (owner.isCurrent() && s.generation == generation) _applyLocally(item.id(), owner, wallNow());
  // Only the owner is tested: a listener that changed the list does not keep the read mark from
  // the server.
  if (!owner.isCurrent()) co_return;
  toolkit::async::Task<std::optional<int>> marking = Traits::markOnServer(item.id());
  const std::optional<int> count = co_await marking;
  // Without a count from the server the local mark and the lowered count stand.
  if (!owner.isCurrent() || s.generation != generation || !count) co_return;
  s.unread.setValue(clamped(*count));
  co_await _persist(s.items.value(), owner);
}

template <class Traits>
toolkit::async::Future<bool> InboxFeedStore<Traits>::setHidden(Record item, bool hidden) {
  // Owner and scope are taken at the call, not when the job starts, so a job that waited in the
  // queue cannot act for an account that signed in meanwhile.
  const InboxCacheOwner owner = _captureOwner();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Hides and restores of one item share a key and so run in call order. Without an owner text the
  // revision keeps sessions apart.
  const std::string key = (owner.owner().empty() ? "revision:" + std::to_string(scope.expectedAccountRevision())
                                                 : "owner:" + owner.owner()) +
                          ":" + Traits::kHideKind + ":" + std::to_string(item.id());
  State& s = state();
  ++s.generation;
  s.lastRefresh.reset();
  return s.mutations.run(key, [item = std::move(item), hidden, owner, scope] {
    return hideJob(item, hidden, owner, scope).future();
  });
}

template <class Traits>
toolkit::async::Task<bool> InboxFeedStore<Traits>::hideJob(Record item, bool hidden, InboxCacheOwner owner,
                                                          AccountRequestScope scope) {
  if (!owner.isCurrent() || !scope.isCurrent()) co_return false;
  State& s = state();
  // Advanced again, since a fetch may have started while the job stood in the queue.
  ++s.generation;
  toolkit::async::Task<bool> sending = setInboxHidden(Traits::kHideKind, item.id(), hidden, scope.expectedAccountRevision());
  if (!co_await sending) co_return false;
  if (!owner.isCurrent() || !scope.isCurrent()) co_return false;
  // No older generation is compared here: the change is worked out on the list as it is now, so it
  // joins what a refresh brought during the request.
  const std::uint64_t generation = ++s.generation;
  const std::vector<Record>& before = s.items.value();
  const Record* found = find(before, item.id());
  int change = 0;
  if (hidden) {
    change = found != nullptr && found->unread() ? -1 : 0;
  } else {
    // Counts the item only if it was absent: hiding an unread item takes 3 to 2, restoring it
    // gives 3, and restoring it once more leaves 3.
    change = found == nullptr && item.unread() ? 1 : 0;
  }
  std::vector<Record> list;
  for (const Record& r : before) {
    if (r.id() != item.id()) list.push_back(r);
  }
  // The record in the list is preferred to the caller's copy, which may be older. Both it and
  // before are used up ahead of the setValue that replaces them.
  if (!hidden) list.push_back(found != nullptr ? *found : item);
  std::stable_sort(list.begin(), list.end(),
                   [](const Record& a, const Record& b) { return Traits::sortTime(a) > Traits::sortTime(b); });
  s.items.setValue(list);
  const auto holds = [&] { return owner.isCurrent() && scope.isCurrent() && s.generation == generation; };
  if (!holds()) co_return false;
  s.unread.setValue(clamped(static_cast<long long>(s.unread.value()) + change));
  if (!holds()) co_return false;
  // Reset once more, because a refresh that finished during the request may have set it.
  s.lastRefresh.reset();
  co_await _persist(std::move(list), owner);
  if (!owner.isCurrent()) co_return false;
  co_return scope.isCurrent();
}

template <class Traits>
toolkit::async::Future<bool> InboxFeedStore<Traits>::refreshReadState(AccountRequestScope scope) {
  return refreshReadStateTask(std::move(scope));
}

template <class Traits>
toolkit::async::Task<bool> InboxFeedStore<Traits>::refreshReadStateTask(AccountRequestScope scope) {
  _ensureOwner();
  if (!scope.isCurrent() || !MyAPI::accessToken) co_return false;
  const InboxCacheOwner owner = _captureOwner();
  State& s = state();
  // Voids an ordinary refresh under way, so its answer cannot overwrite the one fetched here.
  const std::uint64_t first = ++s.generation;
  s.lastRefresh.reset();
  try {
    toolkit::async::Task<std::optional<Feed>> fetching = Traits::fetch(scope);
    std::optional<Feed> feed = co_await fetching;
    if (!feed || !scope.isCurrent() || !owner.isCurrent() || s.generation != first) co_return false;
    const std::uint64_t second = ++s.generation;
    std::vector<Record> list = std::move(Traits::records(*feed));
    s.items.setValue(list);
    const auto holds = [&] { return scope.isCurrent() && owner.isCurrent() && s.generation == second; };
    if (!holds()) co_return false;
    s.unread.setValue(clamped(feed->unread));
    if (!holds()) co_return false;
    co_await _persist(std::move(list), owner);
    if (!holds()) co_return false;
    // Set only once everything has held to the end; on the failing paths it stays empty, and the
    // next plain refresh fetches.
    s.lastRefresh = monoNow();
    co_return true;
  } catch (...) {
  }
  co_return false;
}

}  // namespace korvel::app
