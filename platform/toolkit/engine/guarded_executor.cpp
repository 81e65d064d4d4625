#include "platform/toolkit/engine/guarded_executor.h"

#include <utility>
#include <vector>

namespace korvel::toolkit::engine {

// Shared by the guard and all the work it handed to the wrapped executor, so queued
// work can see that the gate closed even if the guard object were gone.
struct GuardedExecutor::Gate {
  // Recursive: dropping work inside the wrapped executor's post() may post again.
  mutable std::recursive_mutex mutex;
  bool open = true;

  bool isOpen() const {
    std::lock_guard lock(mutex);
    return open;
  }
};

GuardedExecutor::GuardedExecutor(async::Executor& inner) : _inner(inner), _gate(std::make_shared<Gate>()) {}

GuardedExecutor::~GuardedExecutor() {
  closeRemote();
  close();
}

void GuardedExecutor::post(std::function<void()> fn) {
  std::lock_guard lock(_gate->mutex);
  if (!_gate->open) return;
  _inner.post([this, gate = _gate, work = capture(std::move(fn))] {
    if (!gate->isOpen()) return;
    execute(work);
  });
}

async::Executor::TimerId GuardedExecutor::postAfter(time::Duration delay, std::function<void()> fn) {
  if (!_gate->isOpen()) return 0;
  const TimerId id = _nextTimer++;
  const async::Executor::TimerId innerId =
      _inner.postAfter(delay, [this, id, gate = _gate, work = capture(std::move(fn))] {
        if (!gate->isOpen()) return;
        _timers.erase(id);
        execute(work.zone, work.fn, "timer");
      });
  _timers.emplace(id, innerId);
  return id;
}

bool GuardedExecutor::cancel(TimerId id) {
  auto it = _timers.find(id);
  if (it == _timers.end()) return false;
  const async::Executor::TimerId innerId = it->second;
  _timers.erase(it);
  return _gate->isOpen() && _inner.cancel(innerId);
}

async::Executor::WatchId GuardedExecutor::watchFd(int fd, async::FdEvents events,
                                                  std::function<void(async::FdEvents)> fn) {
  if (!_gate->isOpen()) return 0;
  const WatchId id = _nextWatch++;
  const async::Zone zone = async::Zone::current();
  const async::Executor::WatchId innerId =
      _inner.watchFd(fd, events, [this, gate = _gate, zone, fn = std::move(fn)](async::FdEvents ready) {
        if (!gate->isOpen()) return;
        execute(zone, [&] { fn(ready); }, "fd watch");
      });
  _watches.emplace(id, innerId);
  return id;
}

void GuardedExecutor::unwatchFd(WatchId id) {
  auto it = _watches.find(id);
  if (it == _watches.end()) return;
  const async::Executor::WatchId innerId = it->second;
  _watches.erase(it);
  if (_gate->isOpen()) _inner.unwatchFd(innerId);
}

bool GuardedExecutor::runNow(const std::function<void()>& fn) {
  if (!_gate->isOpen()) return false;
  execute(async::Zone::current(), fn, "engine work");
  return true;
}

void GuardedExecutor::close() {
  {
    std::lock_guard lock(_gate->mutex);
    if (!_gate->open) return;
    _gate->open = false;
  }
  // From here on nothing touches the wrapped executor except to withdraw what is still
  // registered there; what it has queued already finds the gate closed.
  std::map<TimerId, async::Executor::TimerId> timers;
  timers.swap(_timers);
  for (const auto& [id, innerId] : timers) _inner.cancel(innerId);
  std::map<WatchId, async::Executor::WatchId> watches;
  watches.swap(_watches);
  for (const auto& [id, innerId] : watches) _inner.unwatchFd(innerId);
}

bool GuardedExecutor::isOpen() const { return _gate->isOpen(); }

std::size_t GuardedExecutor::pendingTimers() const { return _timers.size(); }

std::size_t GuardedExecutor::activeWatches() const { return _watches.size(); }

}  // namespace korvel::toolkit::engine
