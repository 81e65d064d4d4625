#pragma once

// InboxFeedStore: the shared body of the inbox's two server-fed stores (announcements and
// server notifications). One process-wide set of state per store: the list and the unread
// count of the signed-in account (the server's count where one is known), a cache slot in
// the preferences, a refresh runner, a mutation queue for hiding, the remembered owner and
// a generation that every change of the list advances. An asynchronous step writes only
// while its owner capture is current and the generation it noted is unchanged, so a late
// answer for an older state or another account changes nothing.
//
// A `Traits` type names the record, its feed and slots, and the backend calls (see
// announcements.h and server_notifications.h). The definitions live in
// inbox_feed_store_impl.h, included by the two stores' sources only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/inbox/store/inbox_account_cache.h"
#include "app/services/notifications/inbox/store/inbox_cache_owner.h"
#include "app/services/notifications/inbox/store/inbox_list.h"
#include "app/services/notifications/inbox/store/inbox_mutation_queue.h"
#include "app/services/notifications/inbox/store/inbox_refresh.h"
#include "lib/time/clock.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// The stores' count bound: 2 to the power 30.
inline constexpr int kInboxUnreadMax = 1 << 30;
inline constexpr time::Duration kInboxRefreshThrottle = std::chrono::seconds(120);

template <class Traits>
class InboxFeedStore {
 public:
  using Record = typename Traits::Record;
  using Feed = typename Traits::Feed;

  // Both run the owner check first.
  static InboxList<Record>& items();
  static toolkit::async::ValueNotifier<int>& unread();

  static toolkit::async::Future<void> restore();
  static toolkit::async::Future<void> refresh(bool force = false);
  static toolkit::async::Future<void> clear();
  static toolkit::async::Future<void> markRead(Record item);
  static toolkit::async::Future<bool> setHidden(Record item, bool hidden);
  static toolkit::async::Future<bool> refreshReadState(AccountRequestScope scope);
  // Whether the account's latest refresh got no list from the backend (the list kept what it
  // showed); false once one does, and for a new owner.
  static bool lastRefreshFailed();

  static InboxCacheOwner _captureOwner();
  static void _ensureOwner();
  static void _onAccountChanged();
  static toolkit::async::Future<void> _persist(std::vector<Record> list, InboxCacheOwner owner);
  static void _applyLocally(std::int64_t id, const InboxCacheOwner& owner,
                            std::optional<time::MicroTime> readAt = std::nullopt,
                            std::optional<bool> dismissed = std::nullopt);

  // A fresh process's state (tests): nothing remembered, nothing listened to.
  static void reset();

 protected:
  struct State {
    InboxList<Record> items;
    toolkit::async::ValueNotifier<int> unread{0};
    InboxAccountCache cache;
    std::shared_ptr<InboxRefresh> refresh = std::make_shared<InboxRefresh>();
    InboxMutationQueue mutations;
    std::optional<std::string> owner;
    int ownerRevision = 0;
    std::uint64_t generation = 0;
    std::optional<time::MonoTime> lastRefresh;
    bool lastFetchFailed = false;
    const void* listenedRevision = nullptr;
    toolkit::async::ListenerHandle listening;
  };
  static State& state();
  static int clamped(long long count);
  static time::MicroTime wallNow();
  static time::MonoTime monoNow();
  static const Record* find(const std::vector<Record>& list, std::int64_t id);
  // An empty list and no unread for a new owner or a fresh process: the generation moves on
  // (late answers change nothing), no refresh is remembered, a new refresh runner.
  static void startOver(State& s);

 private:
  static toolkit::async::Task<void> restoreTask();
  static toolkit::async::Task<void> refreshTask(bool force);
  static toolkit::async::Task<void> fetchPass();
  static toolkit::async::Task<void> clearTask();
  static toolkit::async::Task<void> markReadTask(Record item);
  static toolkit::async::Task<bool> hideJob(Record item, bool hidden, InboxCacheOwner owner, AccountRequestScope scope);
  static toolkit::async::Task<bool> refreshReadStateTask(AccountRequestScope scope);
  static toolkit::async::Task<void> persistTask(std::vector<Record> list, InboxCacheOwner owner);
};

}  // namespace korvel::app
