#pragma once

// The bridge's worker threads. Every long call of the bridge's channels runs as a task on a
// fixed pool of threads; the task answers the call itself, from its thread, through the
// result object (the toolkit accepts an answer from any thread).
//
//   RunOnBridgeWorker(bridge, std::move(result), [&bridge](BridgeResult r) {
//     std::lock_guard engine(bridge.engineLock);
//     ...;
//     r.success(true);
//   });
//
// Tasks wait in one queue, first in first out, for a free thread; the pool starts its
// threads as work arrives, up to its size, and keeps them until the bridge goes. A task
// must never wait for a task still in the queue (with every thread busy, that one would
// never run). Work that others wait for while they hold a thread, such as the DNS
// hardening that the DNS restore waits on, runs beside the pool on a thread of its own
// (RunBesideBridgeWorkers).
//
// Once the shutdown began a call is refused at once with channel_error::kBridgeShuttingDown
// (windows/errors/channel_error.h), after `onRefused` ran; tasks already queued still run.
// A task that throws is answered "WORKER_FAILED" with the exception's text ("Unknown native
// VPN worker error" for anything that is not a standard exception), after a log line. A
// call for which not one thread can be started is answered kNoWorkerThread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "windows/vpn_bridge/bridge_result.h"

namespace korvel::runner {

class VpnBridge;

using BridgeTask = std::function<void(BridgeResult result)>;

// The pool's bookkeeping. `workerLock` guards every field; `workersIdle` is signalled
// whenever a task ends.
class BridgeWorkerPool {
 public:
  // Threads are started as tasks arrive, never more than `size` (at least 1).
  BridgeWorkerPool(std::size_t size, BridgeLog& log);
  // Lets the queue run dry, then ends and joins every thread.
  ~BridgeWorkerPool();
  BridgeWorkerPool(const BridgeWorkerPool&) = delete;
  BridgeWorkerPool& operator=(const BridgeWorkerPool&) = delete;

  // The task of a call: queued, or the call refused ("SHUTTING_DOWN", after onRefused) or
  // failed (no thread could be started) at once.
  void submit(BridgeResult result, BridgeTask task, const std::function<void()>& onRefused);
  // Refuses every later call from now on. Safe to call again.
  void refuseNewWork();
  // True once no task is queued or running; waits for that up to `limit` in real time
  // (zero: only looks).
  bool waitIdleFor(std::chrono::milliseconds limit);

  std::uint64_t workersInFlight() const;
  bool shuttingDown() const;
  std::size_t size() const { return _size; }
  // Threads started so far.
  std::size_t threadCount() const;

 private:
  struct Job {
    BridgeResult result;
    BridgeTask task;
  };

  void threadMain();
  void runJob(Job job);

  const std::size_t _size;
  BridgeLog& _log;

  mutable std::mutex workerLock;
  std::condition_variable workersIdle;  // a task ended
  std::condition_variable workAvailable;
  std::uint64_t _workersInFlight = 0;   // queued or running
  bool _shuttingDown = false;           // set once, never cleared
  bool _stopping = false;               // the destructor runs: threads leave when the queue is empty
  std::size_t _idleThreads = 0;
  std::deque<Job> _queue;
  std::vector<std::thread> _threads;
};

// Runs `task` for the call on the bridge's pool (see above); the call is answered by the
// task, by the pool when the task throws, or here on refusal.
void RunOnBridgeWorker(VpnBridge& bridge, BridgeResult result, BridgeTask task,
                       std::function<void()> onRefused = {});

// A task beside the pool, on a thread of its own: others may wait for it while they hold a
// pool thread. Waiting (or destroying the handle) joins the thread. An exception that leaves
// the task is written to the bridge log.
class SideTask {
 public:
  SideTask() = default;
  SideTask(SideTask&&) noexcept = default;
  SideTask& operator=(SideTask&& other) noexcept;
  ~SideTask();

  // False when no thread could be started (the task did not run) or for an empty handle.
  bool started() const { return _thread.joinable(); }
  // Returns once the task has ended; at once when it never started or was waited for.
  void wait();

 private:
  friend SideTask RunBesideBridgeWorkers(BridgeLog& log, std::function<void()> task);
  std::thread _thread;
};

SideTask RunBesideBridgeWorkers(BridgeLog& log, std::function<void()> task);

}  // namespace korvel::runner
