#pragma once

// The lease of one supervised restart in flight: the engine's stop cancels the restart's
// start operation through it and waits until the restart has finished with it.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvel::core::engine {

class RestartAttempt {
 public:
  explicit RestartAttempt(std::function<void()> cancel) : _cancel(std::move(cancel)) {}

  void Cancel() const {
    if (_cancel) _cancel();
  }
  // Fires the finished signal; later calls do nothing.
  void Finish() {
    std::lock_guard lock(_mu);
    _finished = true;
    _cv.notify_all();
  }
  void Wait() {
    std::unique_lock lock(_mu);
    _cv.wait(lock, [this] { return _finished; });
  }

 private:
  const std::function<void()> _cancel;
  std::mutex _mu;
  std::condition_variable _cv;
  bool _finished = false;
};

}  // namespace korvel::core::engine
