/*
 * Moves each timer from _pending to _running to gone, with _mutex guarding both maps and _closed.
 */
#include "platform/win/timers/timer_queue_core.h"

namespace korvel::platform::win::detail {

std::uint64_t TimerQueueCore::add(std::function<void()> callback) {
  std::lock_guard lock(_mutex);
  const auto id = _next++;
  _pending.emplace(id, std::move(callback));
  return id;
}

void TimerQueueCore::fire(std::uint64_t id) {
  std::function<void()> callback;
  {
    std::lock_guard lock(_mutex);
    const auto it = _pending.find(id);
    if (it == _pending.end() || _closed) return;
    // The move between the maps happens under one lock, so remove() and closeAndWait() find the
    // timer in one of them. The callback itself runs unlocked and may therefore call back into the
    // queue.
    callback = std::move(it->second);
    _pending.erase(it);
    _running.emplace(id, std::this_thread::get_id());
  }
  callback();
  {
    std::lock_guard lock(_mutex);
    _running.erase(id);
  }
  _idle.notify_all();
}

bool TimerQueueCore::remove(std::uint64_t id, bool& running) {
  std::lock_guard lock(_mutex);
  running = _running.count(id) > 0;
  return _pending.erase(id) > 0;
}

bool TimerQueueCore::closeAndWait() {
  std::unique_lock lock(_mutex);
  // Waiting from a callback would wait for itself forever.
  for (const auto& [id, thread] : _running) {
    if (thread == std::this_thread::get_id()) return false;
  }
  _closed = true;
  _pending.clear();
  // The wait releases the mutex, which fire() needs to take its entry out of _running.
  _idle.wait(lock, [this] { return _running.empty(); });
  return true;
}

bool TimerQueueCore::closed() const {
  std::lock_guard lock(_mutex);
  return _closed;
}

}  // namespace korvel::platform::win::detail
