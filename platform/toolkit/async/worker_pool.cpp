#include "platform/toolkit/async/worker_pool.h"

#include <algorithm>
#include <utility>

namespace korvel::toolkit::async {

WorkerPool::WorkerPool(std::size_t threads) {
  const std::size_t count = std::max<std::size_t>(threads, 1);
  _threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) _threads.emplace_back([this] { workerLoop(); });
}

void WorkerPool::submit(Job job) {
  {
    std::lock_guard lock(_mutex);
    if (!_stopping) {
      _jobs.push_back(std::move(job));
      _wake.notify_one();
      return;
    }
  }
  job.cancel();
}

void WorkerPool::shutdown() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _stopping = true;
    dropped.swap(_jobs);
  }
  _wake.notify_all();
  for (auto& job : dropped) job.cancel();
  for (auto& thread : _threads) thread.join();
}

bool WorkerPool::isShutDown() const {
  std::lock_guard lock(_mutex);
  return _stopping;
}

void WorkerPool::workerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_jobs.empty()) return;
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    job.run();
  }
}

}  // namespace korvel::toolkit::async
