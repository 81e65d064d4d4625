#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/errors/win32_error.h"
#include "platform/win/timers/timer_queue_core.h"

namespace korvel::platform::win {

namespace {

// A queue with a thread of its own that calls each timer back when its time has come.
class ThreadTimerQueue final : public detail::TimerQueueCore {
 public:
  using Clock = std::chrono::steady_clock;

  ThreadTimerQueue() : _thread([this] { run(); }) {}
  ~ThreadTimerQueue() override {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
      _due.clear();
    }
    _wake.notify_all();
    if (_thread.get_id() == std::this_thread::get_id()) {
      _thread.detach();  // destroyed from its own callback: the thread ends after it
    } else {
      _thread.join();
    }
  }

  void schedule(std::uint64_t id, std::chrono::milliseconds dueIn) {
    {
      std::lock_guard lock(_mutex);
      _due.emplace(Clock::now() + dueIn, id);
    }
    _wake.notify_all();
  }

 private:
  void run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
      if (_due.empty()) {
        _wake.wait(lock);
        continue;
      }
      const auto next = _due.begin();
      if (next->first > Clock::now()) {
        _wake.wait_until(lock, next->first);
        continue;
      }
      const auto id = next->second;
      _due.erase(next);
      lock.unlock();
      fire(id);  // a deleted timer does nothing here
      lock.lock();
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::multimap<Clock::time_point, std::uint64_t> _due;
  bool _stopping = false;
  std::thread _thread;
};

class LinuxTimerQueuePort final : public TimerQueuePort {
 public:
  TimerQueueResult createQueue() override { return {std::make_unique<ThreadTimerQueue>(), 0}; }

  TimerResult createTimer(TimerQueue& queue, std::chrono::milliseconds dueIn, std::function<void()> callback) override {
    auto* threaded = dynamic_cast<ThreadTimerQueue*>(&queue);
    if (!threaded || threaded->closed() || !callback) return {{}, code(Win32Error::invalidParameter)};
    const auto id = threaded->add(std::move(callback));
    threaded->schedule(id, dueIn);
    return {{id}, 0};
  }

  std::uint32_t deleteTimer(TimerQueue& queue, TimerId timer) override {
    auto* threaded = dynamic_cast<ThreadTimerQueue*>(&queue);
    if (!threaded) return code(Win32Error::invalidHandle);
    bool running = false;
    threaded->remove(timer.value, running);
    return running ? code(Win32Error::ioPending) : 0;
  }

  std::uint32_t deleteQueue(TimerQueue& queue) override {
    auto* threaded = dynamic_cast<ThreadTimerQueue*>(&queue);
    if (!threaded) return code(Win32Error::invalidHandle);
    return threaded->closeAndWait() ? 0 : code(Win32Error::invalidParameter);
  }
};

}  // namespace

std::unique_ptr<TimerQueuePort> makeLinuxTimerQueuePort() { return std::make_unique<LinuxTimerQueuePort>(); }

}  // namespace korvel::platform::win
