#pragma once

// InboxAccountCache: one inbox store's slots in the preferences. A slot is one text entry,
// for the whole installation, holding {"owner", "items": [...], "unread"?}; the owner inside
// says whose it is, and a slot of another owner reads as nothing. Writes and removals of one
// cache reach the preferences one at a time, in call order, and only while their owner is
// current; a read waits for the writes before it. Nothing is written while signed out.
//
//   cache.write("server_notifications_v1", items, owner, unread).ignore();
//   std::optional<InboxCacheSlot> slot = co_await cache.read("server_notifications_v1", owner);
//   co_await cache.remove({"announcements_cache_v1", "announcements_popup_seen_v1"}, owner);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/notifications/inbox/store/inbox_cache_owner.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct InboxCacheSlot {
  json::Json items = json::Json::array();
  // None when the slot holds no integer of at least 0.
  std::optional<int> unread;
};

class InboxAccountCache {
 public:
  // The largest slot text read back.
  static constexpr std::size_t kSlotBytes = 2 * 1024 * 1024;

  using Action = std::function<toolkit::async::Future<void>(std::shared_ptr<Preferences>)>;

  toolkit::async::Future<void> write(std::string key, json::Json items, InboxCacheOwner owner,
                                     std::optional<int> unread = std::nullopt);
  // Errors of the preferences reach the caller.
  toolkit::async::Future<std::optional<InboxCacheSlot>> read(std::string key, InboxCacheOwner owner);
  // Stops at the first key for which the owner is no longer current.
  toolkit::async::Future<void> remove(std::vector<std::string> keys, InboxCacheOwner owner);

  // The queue behind write and remove: the action runs after every earlier mutation of this
  // cache (whatever their outcome), when the owner is current before and after the
  // preferences are obtained. The caller gets the mutation's own outcome.
  toolkit::async::Future<void> _mutate(InboxCacheOwner owner, Action action);

 private:
  static toolkit::async::Task<void> mutation(std::optional<toolkit::async::Future<void>> previous,
                                             InboxCacheOwner owner, Action action);
  static toolkit::async::Task<void> settled(InboxAccountCache* self, std::uint64_t id,
                                            toolkit::async::Future<void> mutation);
  static toolkit::async::Task<std::optional<InboxCacheSlot>> readTask(InboxAccountCache* self, std::string key,
                                                                     InboxCacheOwner owner);

  std::optional<toolkit::async::Future<void>> _tail;
  std::uint64_t _tailId = 0;
  std::uint64_t _sequence = 0;
};

}  // namespace korvel::app
