#include "platform/win/sim/sim_waits.h"

#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

// How long a thread that left a wait may run before time moves on without it.
constexpr auto kLeaveGrace = std::chrono::milliseconds(50);
// A waiter that does not look again within this is taken as stuck; time moves on.
constexpr auto kLookGrace = std::chrono::seconds(5);

}  // namespace

SimWaits::SimWaits(SimHost& host) : _clock(host.clock()) {
  _driver = _clock.addDriver([this] { return settle(); });
}

SimWaits::~SimWaits() { _clock.removeDriver(_driver); }

bool SimWaits::waitUntil(const std::function<bool()>& ready, std::optional<time::MonoTime> deadline) {
  std::unique_lock lock(_mutex);
  _inFlight.erase(std::this_thread::get_id());
  // Shared with the deadline's wake-up, which may still run after the wait has ended.
  auto waiter = std::make_shared<Waiter>();
  std::optional<time::VirtualClock::WakeId> wake;
  if (deadline) {
    if (*deadline <= _clock.now()) {
      waiter->deadlinePassed = true;
    } else {
      wake = _clock.scheduleAt(*deadline, [this, waiter] {
        {
          std::lock_guard wakeLock(_mutex);
          waiter->deadlinePassed = true;
          ++_generation;
        }
        _changed.notify_all();
      });
    }
  }
  _waiters.insert(waiter.get());
  bool isReady = false;
  while (true) {
    waiter->seenGeneration = _generation;
    isReady = ready();
    if (isReady || waiter->deadlinePassed) break;
    _changed.notify_all();  // the driver may be waiting for this waiter to look
    _changed.wait(lock);
  }
  _waiters.erase(waiter.get());
  if (wake) _clock.cancel(*wake);
  _inFlight.insert(std::this_thread::get_id());
  lock.unlock();
  _changed.notify_all();
  return isReady;
}

void SimWaits::sleepFor(time::Duration duration) {
  waitUntil([] { return false; }, _clock.now() + duration);
}

void SimWaits::notifyAll() {
  {
    std::lock_guard lock(_mutex);
    ++_generation;
  }
  _changed.notify_all();
}

int SimWaits::parked() const {
  std::lock_guard lock(_mutex);
  return static_cast<int>(_waiters.size());
}

bool SimWaits::awaitParked(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(_mutex);
  return _changed.wait_for(lock, limit, [&] {
    if (static_cast<int>(_waiters.size()) < count) return false;
    for (const Waiter* waiter : _waiters) {
      if (waiter->seenGeneration != _generation) return false;
    }
    return true;
  });
}

void SimWaits::leave(std::thread::id thread) {
  {
    std::lock_guard lock(_mutex);
    _inFlight.erase(thread);
  }
  _changed.notify_all();
}

bool SimWaits::settle() {
  std::unique_lock lock(_mutex);
  const auto looked = [this] {
    for (const Waiter* waiter : _waiters) {
      if (waiter->seenGeneration != _generation) return false;
    }
    return true;
  };
  const bool wasBusy = !looked() || !_inFlight.empty();
  if (!wasBusy) return false;
  _changed.wait_for(lock, kLookGrace, looked);
  if (!_inFlight.empty()) {
    _changed.wait_for(lock, kLeaveGrace, [&] { return _inFlight.empty() && looked(); });
    _inFlight.clear();
  }
  // Something ran; the clock asks again before it moves time.
  return true;
}

}  // namespace korvel::platform::win::sim
