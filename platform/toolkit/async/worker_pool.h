#pragma once

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/zone.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace korvel::toolkit::async {

// A few threads for CPU work that would stall the event loop (sealing caches, split
// summaries, hashing downloads). run(fn) calls fn on a worker, inside the caller's zone,
// and completes the future it answered on the calling executor: the result is handed back
// through that executor's remote handle, so the future turns ready only on the executor's
// thread, and a result whose executor has gone meanwhile is dropped.
// fn must not touch app state; it gets its inputs by value and answers a value.
//
// shutdown() (also the destructor) stops taking work, fails the jobs still queued with
// CancelledException, waits for the running ones and joins the threads. Results handed
// over before that wait in the executor's queue and share its fate.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads = 2);
  ~WorkerPool() { shutdown(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Called where an executor is current (StateError otherwise). After shutdown the future
  // fails with CancelledException. fn may throw: the future carries its exception.
  template <class F>
  auto run(F fn) -> Future<std::decay_t<std::invoke_result_t<F&>>>;

  // Idempotent and callable from any thread but a pool's own (a job cannot join itself).
  void shutdown();
  // True once shutdown() has begun.
  bool isShutDown() const;
  std::size_t threadCount() const { return _threads.size(); }

 private:
  // A job runs on a worker; `cancel` hands back a CancelledException instead.
  struct Job {
    std::function<void()> run;
    std::function<void()> cancel;
  };

  // Queues the job, or cancels it at once when the pool is shut down.
  void submit(Job job);
  // The executor that asked has gone, so nobody can observe the future any more, and
  // dropping its last completer here would fail it and hand its continuations (which hold
  // that executor's objects) to the freed executor from this thread. It is left unfinished.
  template <class R>
  static void abandon(const Completer<R>& result) {
    new Completer<R>(result);  // never freed: its executor is gone
  }
  void workerLoop();

  mutable std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<Job> _jobs;
  bool _stopping = false;
  std::vector<std::thread> _threads;
};

template <class F>
auto WorkerPool::run(F fn) -> Future<std::decay_t<std::invoke_result_t<F&>>> {
  using R = std::decay_t<std::invoke_result_t<F&>>;
  Executor* executor = Executor::current();
  if (executor == nullptr) throw StateError("WorkerPool::run needs a current executor");
  Completer<R> result(*executor);
  const Zone zone = Zone::current();
  // The outcome goes back through the executor's remote handle: a worker may finish after
  // the executor that asked (a test's) has gone, and then it is dropped.
  std::shared_ptr<Executor::Remote> home = executor->remote();
  Job job;
  job.run = [fn = std::move(fn), result, home, zone]() mutable {
    // The outcome travels in a shared slot because posted work must be copyable.
    auto value = std::make_shared<std::optional<detail::Stored<R>>>();
    std::exception_ptr error;
    try {
      zone.run([&] {
        if constexpr (std::is_void_v<R>) {
          fn();
          value->emplace();
        } else {
          value->emplace(fn());
        }
      });
    } catch (...) {
      error = std::current_exception();
    }
    const bool handedBack = home->postInZone(zone, [result, value, error] {
      if (error) {
        result.completeError(error);
      } else if constexpr (std::is_void_v<R>) {
        result.complete();
      } else {
        result.complete(std::move(**value));
      }
    });
    if (!handedBack) abandon(result);
  };
  job.cancel = [result, home, zone] {
    const bool handedBack = home->postInZone(zone, [result] {
      result.completeError(std::make_exception_ptr(CancelledException("WorkerPool shut down")));
    });
    if (!handedBack) abandon(result);
  };
  submit(std::move(job));
  return result.future();
}

}  // namespace korvel::toolkit::async
