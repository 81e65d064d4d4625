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
// The pool has two lanes, each with threads of its own and one queue, first in first out:
// the tunnel lane, where every tunnel operation runs (nearly all of them wait for
// `engineLock`), and the stop lane, for the stops that make a blocked tunnel operation return
// (the Draxo drain sends the core's stop first; that is what lets a start blocked in the
// core give `engineLock` back). So a stop never waits for a thread behind tasks that wait
// for the lock the start it ends holds, however many of them there are. Each lane starts
// its threads as work arrives, up to its size, and keeps them until the bridge goes. A task
// must never wait for a task still in its own lane's queue (with every thread of the lane
// busy, that one would never run). Work that others wait for while they hold a thread, such
// as the DNS hardening that the DNS restore waits on, runs beside the pool on a thread of
// its own (RunBesideBridgeWorkers).
//
// Once the shutdown began a call is refused at once with channel_error::kBridgeShuttingDown
// (windows/errors/channel_error.h), after `onRefused` ran; tasks already queued still run.
// A task that throws is answered "WORKER_FAILED" with the exception's text ("Unknown native
// VPN worker error" for anything that is not a standard exception), after a log line. A
// call for which not one thread of its lane can be started is answered kNoWorkerThread.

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

enum class WorkerLane {
  tunnel,  // tunnel operations: connects, statuses, tool stops, renewals, block notices
  stop,    // stops that let a blocked tunnel operation return (the Draxo drain)
};

// The stop lane's threads: one drain at a time is enough, since each ends once the start it
// stops has returned.
inline constexpr std::size_t kStopLaneThreads = 1;

// The pool's bookkeeping. `workerLock` guards every field of both lanes; `workersIdle` is
// signalled whenever a task ends.
class BridgeWorkerPool {
 public:
  // Tunnel-lane threads are started as tasks arrive, never more than `size` (at least 1);
  // the stop lane has kStopLaneThreads.
  BridgeWorkerPool(std::size_t size, BridgeLog& log);
  // Lets the queues run dry, then ends and joins every thread.
  ~BridgeWorkerPool();
  BridgeWorkerPool(const BridgeWorkerPool&) = delete;
  BridgeWorkerPool& operator=(const BridgeWorkerPool&) = delete;

  // The task of a call: queued in its lane, or the call refused ("SHUTTING_DOWN", after
  // onRefused) or failed (no thread could be started) at once.
  void submit(BridgeResult result, BridgeTask task, const std::function<void()>& onRefused,
              WorkerLane lane = WorkerLane::tunnel);
  // Refuses every later call from now on. Safe to call again.
  void refuseNewWork();
  // True once no task is queued or running in either lane; waits for that up to `limit` in
  // real time (zero: only looks).
  bool waitIdleFor(std::chrono::milliseconds limit);

  // Tasks queued or running, both lanes.
  std::uint64_t workersInFlight() const;
  bool shuttingDown() const;
  std::size_t size() const { return _tunnel.size; }
  // Threads started so far: both lanes, or one.
  std::size_t threadCount() const;
  std::size_t threadCount(WorkerLane lane) const;

 private:
  struct Job {
    BridgeResult result;
    BridgeTask task;
  };
  struct Lane {
    explicit Lane(std::size_t threads) : size(threads == 0 ? 1 : threads) {}
    const std::size_t size;
    std::condition_variable workAvailable;
    std::size_t idleThreads = 0;
    std::deque<Job> queue;
    std::vector<std::thread> threads;
  };

  Lane& laneOf(WorkerLane lane) { return lane == WorkerLane::stop ? _stop : _tunnel; }
  const Lane& laneOf(WorkerLane lane) const { return lane == WorkerLane::stop ? _stop : _tunnel; }
  void threadMain(Lane& lane);
  void runJob(Job job);

  BridgeLog& _log;

  mutable std::mutex workerLock;
  std::condition_variable workersIdle;  // a task ended
  std::uint64_t _workersInFlight = 0;   // queued or running
  bool _shuttingDown = false;           // set once, never cleared
  bool _stopping = false;               // the destructor runs: threads leave when their queue is empty
  Lane _tunnel;
  Lane _stop;
};

// Runs `task` for the call on the bridge's pool, in the tunnel lane (see above); the call is
// answered by the task, by the pool when the task throws, or here on refusal.
void RunOnBridgeWorker(VpnBridge& bridge, BridgeResult result, BridgeTask task,
                       std::function<void()> onRefused = {});
// The same in the stop lane, for a stop that lets a blocked tunnel operation return.
void RunOnBridgeStopWorker(VpnBridge& bridge, BridgeResult result, BridgeTask task);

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
