#include "lib/runtime/wake_service.h"

#include "lib/time/virtual_clock.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace korvel::runtime::detail {

namespace {

// Each wake-up is one wake-up of the virtual clock, so the runtime's timers interleave with
// every other consumer of the shared clock in the clock's own order.
class VirtualWakeService final : public WakeService,
                                 public std::enable_shared_from_this<VirtualWakeService> {
 public:
  explicit VirtualWakeService(time::VirtualClock& clock) : _clock(clock) {}

  time::MonoTime now() const override { return _clock.now(); }

  WakeId scheduleAt(time::MonoTime at, std::function<void()> fn) override {
    std::lock_guard lock(_mutex);
    if (_closed) return 0;
    std::weak_ptr<VirtualWakeService> weak = weak_from_this();
    // The clock's id is only known after scheduling; the callback finds it through a cell
    // filled in below, under the same mutex it takes before reading it.
    auto idCell = std::make_shared<WakeId>(0);
    const WakeId id = _clock.scheduleAt(at, [weak, idCell, fn = std::move(fn)] {
      auto self = weak.lock();
      if (!self || !self->take(idCell)) return;
      fn();
    });
    *idCell = id;
    _pending.insert(id);
    return id;
  }

  bool cancel(WakeId id) override {
    {
      std::lock_guard lock(_mutex);
      if (_pending.erase(id) == 0) return false;
    }
    _clock.cancel(id);
    return true;
  }

  void close() override {
    std::set<WakeId> pending;
    {
      std::lock_guard lock(_mutex);
      _closed = true;
      pending.swap(_pending);
    }
    for (WakeId id : pending) _clock.cancel(id);
  }

 private:
  bool take(const std::shared_ptr<WakeId>& idCell) {
    std::lock_guard lock(_mutex);
    return _pending.erase(*idCell) != 0;
  }

  time::VirtualClock& _clock;
  mutable std::mutex _mutex;
  bool _closed = false;
  std::set<WakeId> _pending;
};

// Real time: a queue of wake-ups ordered by instant and one steady_timer armed for the
// earliest. Cancelling only edits the queue (a timer that fires for nothing re-arms), so it
// never touches Asio and is safe from any thread, even while the context shuts down.
class AsioWakeService final : public WakeService, public std::enable_shared_from_this<AsioWakeService> {
 public:
  AsioWakeService(time::Clock& clock, asio::io_context& context) : _clock(clock) { _timer.emplace(context); }

  time::MonoTime now() const override { return _clock.now(); }

  WakeId scheduleAt(time::MonoTime at, std::function<void()> fn) override {
    std::lock_guard lock(_mutex);
    if (_closed) return 0;
    const WakeId id = _nextId++;
    _queue.emplace(Key{at, id}, std::move(fn));
    _index.emplace(id, at);
    if (!_armedFor || at < *_armedFor) armLocked(at);
    return id;
  }

  bool cancel(WakeId id) override {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(_mutex);
    auto it = _index.find(id);
    if (it == _index.end()) return false;
    auto entry = _queue.find(Key{it->second, id});
    dropped = std::move(entry->second);
    _queue.erase(entry);
    _index.erase(it);
    return true;
  }

  void close() override {
    std::map<Key, std::function<void()>> dropped;
    std::lock_guard lock(_mutex);
    _closed = true;
    dropped.swap(_queue);
    _index.clear();
    _timer.reset();  // before the context goes: the runtime's threads have stopped by now
  }

 private:
  using Key = std::pair<time::MonoTime, WakeId>;

  void armLocked(time::MonoTime at) {
    _armedFor = at;
    _timer->expires_at(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(at.time_since_epoch())));
    std::weak_ptr<AsioWakeService> weak = weak_from_this();
    _timer->async_wait([weak](const std::error_code& ec) {
      if (ec == asio::error::operation_aborted) return;  // re-armed or closed
      if (auto self = weak.lock()) self->onTimer();
    });
  }

  void onTimer() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(_mutex);
      if (_closed) return;
      _armedFor.reset();
      const time::MonoTime now = _clock.now();
      while (!_queue.empty() && _queue.begin()->first.first <= now) {
        auto first = _queue.begin();
        due.push_back(std::move(first->second));
        _index.erase(first->first.second);
        _queue.erase(first);
      }
      if (!_queue.empty()) armLocked(_queue.begin()->first.first);
    }
    for (auto& fn : due) fn();
  }

  time::Clock& _clock;
  std::mutex _mutex;
  bool _closed = false;
  WakeId _nextId = 1;
  std::map<Key, std::function<void()>> _queue;
  std::map<WakeId, time::MonoTime> _index;
  std::optional<time::MonoTime> _armedFor;
  std::optional<asio::steady_timer> _timer;
};

}  // namespace

std::shared_ptr<WakeService> makeVirtualWakeService(time::VirtualClock& clock) {
  return std::make_shared<VirtualWakeService>(clock);
}

std::shared_ptr<WakeService> makeAsioWakeService(time::Clock& clock, asio::io_context& context) {
  return std::make_shared<AsioWakeService>(clock, context);
}

}  // namespace korvel::runtime::detail
