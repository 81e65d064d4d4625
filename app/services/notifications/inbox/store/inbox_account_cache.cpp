#include "app/services/notifications/inbox/store/inbox_account_cache.h"

#include <limits>
#include <utility>

#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::optional<int> countOf(const json::Json& slot) {
  auto unread = slot.find("unread");
  if (unread == slot.end() || !unread->is_number_integer()) return std::nullopt;
  if (unread->is_number_unsigned()) {
    const std::uint64_t n = unread->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(n);
  }
  const std::int64_t n = unread->get<std::int64_t>();
  if (n < 0 || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

Task<void> setText(std::shared_ptr<Preferences> prefs, std::string key, std::string text) {
  Future<bool> kept = prefs->setString(std::move(key), std::move(text));
  co_await kept;
}

Task<void> removeKeys(std::shared_ptr<Preferences> prefs, std::vector<std::string> keys, InboxCacheOwner owner) {
  for (std::string& key : keys) {
    if (!owner.isCurrent()) co_return;
    Future<bool> removed = prefs->remove(std::move(key));
    co_await removed;
  }
}

}  // namespace

Future<void> InboxAccountCache::write(std::string key, json::Json items, InboxCacheOwner owner,
                                      std::optional<int> unread) {
  if (owner.owner().empty()) return toolkit::async::makeReadyFuture();
  json::Json slot{{"owner", owner.owner()}, {"items", std::move(items)}};
  if (unread) slot["unread"] = *unread;
  std::string text = json::writeCompact(slot, json::Utf8Policy::ReplaceInvalid).value();
  return _mutate(owner, [key = std::move(key), text = std::move(text)](std::shared_ptr<Preferences> prefs) {
    return setText(std::move(prefs), key, text).future();
  });
}

Future<void> InboxAccountCache::remove(std::vector<std::string> keys, InboxCacheOwner owner) {
  return _mutate(owner, [keys = std::move(keys), owner](std::shared_ptr<Preferences> prefs) {
    return removeKeys(std::move(prefs), keys, owner).future();
  });
}

Future<void> InboxAccountCache::_mutate(InboxCacheOwner owner, Action action) {
  const std::uint64_t id = ++_sequence;
  Task<void> started = mutation(_tail, std::move(owner), std::move(action));
  _tailId = id;
  Task<void> tail = settled(this, id, started.future());
  // A mutation that finished at once has already let go of the tail.
  if (_tailId == id) _tail = tail.future();
  return started.future();
}

Task<void> InboxAccountCache::mutation(std::optional<Future<void>> previous, InboxCacheOwner owner, Action action) {
  if (previous) {
    try {
      co_await *previous;
    } catch (...) {
    }
  }
  if (!owner.isCurrent()) co_return;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!owner.isCurrent()) co_return;
  Future<void> acting = action(std::move(prefs));
  co_await acting;
}

Task<void> InboxAccountCache::settled(InboxAccountCache* self, std::uint64_t id, Future<void> mutation) {
  try {
    co_await mutation;
  } catch (...) {
  }
  if (self->_tailId == id) {
    self->_tail.reset();
    self->_tailId = 0;
  }
}

Future<std::optional<InboxCacheSlot>> InboxAccountCache::read(std::string key, InboxCacheOwner owner) {
  return readTask(this, std::move(key), std::move(owner));
}

Task<std::optional<InboxCacheSlot>> InboxAccountCache::readTask(InboxAccountCache* self, std::string key,
                                                                InboxCacheOwner owner) {
  if (owner.owner().empty() || !owner.isCurrent()) co_return std::nullopt;
  if (self->_tail) {
    const Future<void> pending = *self->_tail;
    co_await pending;  // swallows: the tail never fails
  }
  if (!owner.isCurrent()) co_return std::nullopt;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!owner.isCurrent()) co_return std::nullopt;
  const std::optional<std::string> text = prefs->getString(key);
  if (!text || text->empty()) co_return std::nullopt;
  const std::optional<json::Json> slot = json::readBounded(*text, kSlotBytes);
  if (!slot || !slot->is_object()) co_return std::nullopt;
  auto slotOwner = slot->find("owner");
  if (slotOwner == slot->end() || !slotOwner->is_string() || slotOwner->get<std::string>() != owner.owner()) {
    co_return std::nullopt;
  }
  auto items = slot->find("items");
  if (items == slot->end() || !items->is_array()) co_return std::nullopt;
  co_return InboxCacheSlot{.items = *items, .unread = countOf(*slot)};
}

}  // namespace korvel::app
