/*
 * Fires one-shot timers from the virtual clock. Creating a timer stores its callback in the core,
 * which hands out an id, and then schedules a wake-up that passes this id to fire(). The wake-ups
 * are kept by id in _wakes, so a deletion has two halves: the core forgets the callback and the
 * clock is told to cancel the wake-up. The port reaches the concrete queue by dynamic_cast and
 * turns its answers into Win32 codes.
 */
#include <map>
#include <memory>

#include "lib/time/virtual_clock.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/timers/timer_queue_core.h"

namespace korvel::platform::win {

namespace {

// A queue whose timers are wake-ups on the virtual clock; they call back on the thread that
// advances it.
class SimTimerQueue final : public detail::TimerQueueCore {
 public:
  explicit SimTimerQueue(time::VirtualClock& clock) : _clock(clock) {}
  ~SimTimerQueue() override { cancelAll(); }

  void schedule(std::uint64_t id, std::chrono::milliseconds dueIn, const std::shared_ptr<SimTimerQueue*>& self) {
    // A strong copy in the wake-up would keep self alive past the queue, and lock() would then
    // yield a pointer to a destroyed object.
    std::weak_ptr<SimTimerQueue*> alive = self;
    const auto wake = _clock.scheduleAfter(dueIn, [alive, id] {
      if (auto queue = alive.lock()) (*queue)->fire(id);
    });
    std::lock_guard lock(_mutex);
    _wakes[id] = wake;
  }
  void cancel(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    if (const auto it = _wakes.find(id); it != _wakes.end()) {
      _clock.cancel(it->second);
      _wakes.erase(it);
    }
  }
  void cancelAll() {
    std::lock_guard lock(_mutex);
    for (const auto& [id, wake] : _wakes) _clock.cancel(wake);
    _wakes.clear();
  }
  // Lives as long as the queue; wake-ups hold it weakly.
  std::shared_ptr<SimTimerQueue*> self = std::make_shared<SimTimerQueue*>(this);

 private:
  time::VirtualClock& _clock;
  // Guards _wakes alone; the core keeps its callbacks under a separate mutex.
  std::mutex _mutex;
  std::map<std::uint64_t, time::VirtualClock::WakeId> _wakes;
};

class SimTimerQueuePort final : public TimerQueuePort {
 public:
  explicit SimTimerQueuePort(time::VirtualClock& clock) : _clock(clock) {}

  TimerQueueResult createQueue() override { return {std::make_unique<SimTimerQueue>(_clock), 0}; }

  TimerResult createTimer(TimerQueue& queue, std::chrono::milliseconds dueIn, std::function<void()> callback) override {
    auto* sim = dynamic_cast<SimTimerQueue*>(&queue);
    // add() does not look at _closed itself, so a closed queue has to be turned away here.
    if (!sim || sim->closed() || !callback) return {{}, code(Win32Error::invalidParameter)};
    const auto id = sim->add(std::move(callback));
    sim->schedule(id, dueIn, sim->self);
    return {{id}, 0};
  }

  std::uint32_t deleteTimer(TimerQueue& queue, TimerId timer) override {
    auto* sim = dynamic_cast<SimTimerQueue*>(&queue);
    if (!sim) return code(Win32Error::invalidHandle);
    bool running = false;
    // Pending gives 0 and running gives ioPending. An id that is neither, such as one deleted
    // before, also gives 0.
    sim->remove(timer.value, running);
    sim->cancel(timer.value);
    return running ? code(Win32Error::ioPending) : 0;
  }

  std::uint32_t deleteQueue(TimerQueue& queue) override {
    auto* sim = dynamic_cast<SimTimerQueue*>(&queue);
    if (!sim) return code(Win32Error::invalidHandle);
    // A refusal leaves the queue open with its timers pending, so their wake-ups may be cancelled
    // only after this succeeds.
    if (!sim->closeAndWait()) return code(Win32Error::invalidParameter);
    sim->cancelAll();
    return 0;
  }

 private:
  time::VirtualClock& _clock;
};

}  // namespace

std::unique_ptr<TimerQueuePort> makeSimTimerQueuePort(sim::SimHost& host) {
  return std::make_unique<SimTimerQueuePort>(host.clock());
}

}  // namespace korvel::platform::win
