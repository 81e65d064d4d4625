/*
 * Queues bridge calls as jobs in one of two lanes and runs them on worker threads. submit()
 * refuses a call, fails it or pushes it; threadMain() takes jobs from the front of its lane's
 * queue and hands them to runJob(), which turns an escaped exception into an error answer. One
 * mutex and one in-flight count cover both lanes, so waitIdleFor() sees the pool as a whole.
 * refuseNewWork() only turns new calls away; the threads leave when the destructor runs. Side
 * tasks stay outside all this, each on a thread joined through its handle.
 */
#include "windows/vpn_bridge/bridge_worker.h"

#include <exception>
#include <functional>
#include <system_error>
#include <utility>

#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

BridgeWorkerPool::BridgeWorkerPool(std::size_t size, BridgeLog& log)
    : _log(log), _tunnel(size), _stop(kStopLaneThreads) {}

BridgeWorkerPool::~BridgeWorkerPool() {
  {
    std::lock_guard lock(workerLock);
    // Set under the lock, so a worker cannot test its wait condition, miss the change and then
    // sleep through the notify below.
    _stopping = true;
  }
  for (Lane* lane : {&_tunnel, &_stop}) {
    lane->workAvailable.notify_all();
    // Joined without the lock, which the workers need to take the jobs still queued and to leave.
    for (auto& thread : lane->threads) thread.join();
  }
}

void BridgeWorkerPool::submit(BridgeResult result, BridgeTask task, const std::function<void()>& onRefused,
                              WorkerLane which) {
  std::unique_lock lock(workerLock);
  if (_shuttingDown) {
    // Still under the lock: onRefused may take the owned-operation registry lock, never
    // start a worker.
    if (onRefused) onRefused();
    result.error(channel_error::kBridgeShuttingDown);
    return;
  }
  Lane& lane = laneOf(which);
  // A thread more when the free ones are all spoken for by tasks already queued.
  if (lane.idleThreads <= lane.queue.size() && lane.threads.size() < lane.size) {
    try {
      lane.threads.emplace_back(&BridgeWorkerPool::threadMain, this, std::ref(lane));
      // Counted idle from the start: threadMain() lowers this unsigned counter for each job it
      // takes, so a missing count would wrap it below zero.
      ++lane.idleThreads;
    } catch (const std::system_error& e) {
      // With a thread of the lane already running the task waits for it; with none it
      // cannot run.
      if (lane.threads.empty()) {
        lock.unlock();
        _log.write(std::string("ERROR: cannot start a VPN worker: ") + e.what());
        result.error(channel_error::kNoWorkerThread);
        return;
      }
    }
  }
  // Raised in the same locked section as the push, so waitIdleFor() cannot see zero while a job
  // sits in the queue.
  ++_workersInFlight;
  lane.queue.push_back(Job{std::move(result), std::move(task)});
  lock.unlock();
  lane.workAvailable.notify_one();
}

void BridgeWorkerPool::threadMain(Lane& lane) {
  std::unique_lock lock(workerLock);
  for (;;) {
    lane.workAvailable.wait(lock, [&] { return !lane.queue.empty() || _stopping; });
    if (lane.queue.empty()) return;  // stopping, and nothing left to run
    Job job = std::move(lane.queue.front());
    lane.queue.pop_front();
    --lane.idleThreads;
    // The task runs without the lock; holding it would block submit() and the other lane for as
    // long as the task takes.
    lock.unlock();
    runJob(std::move(job));
    lock.lock();
    ++lane.idleThreads;
    --_workersInFlight;
    workersIdle.notify_all();
  }
}

void BridgeWorkerPool::runJob(Job job) {
  try {
    // The task gets a copy of the result, which leaves one here for the catch branches to answer
    // with.
    job.task(job.result);
  } catch (const std::exception& e) {
    _log.write(std::string("ERROR: uncaught VPN worker exception: ") + e.what());
    job.result.error(ChannelErrorCode::workerFailed, e.what());
  } catch (...) {
    _log.write("ERROR: uncaught unknown VPN worker exception");
    job.result.error(channel_error::kUnknownWorkerFailure);
  }
  // The task and the result go before the job counts out: a call left unanswered is
  // answered as such now, so the shutdown never waits for a call still open.
}

void BridgeWorkerPool::refuseNewWork() {
  std::lock_guard lock(workerLock);
  _shuttingDown = true;
}

bool BridgeWorkerPool::waitIdleFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(workerLock);
  return workersIdle.wait_for(lock, limit, [&] { return _workersInFlight == 0; });
}

std::uint64_t BridgeWorkerPool::workersInFlight() const {
  std::lock_guard lock(workerLock);
  return _workersInFlight;
}

bool BridgeWorkerPool::shuttingDown() const {
  std::lock_guard lock(workerLock);
  return _shuttingDown;
}

std::size_t BridgeWorkerPool::threadCount() const {
  std::lock_guard lock(workerLock);
  return _tunnel.threads.size() + _stop.threads.size();
}

std::size_t BridgeWorkerPool::threadCount(WorkerLane lane) const {
  std::lock_guard lock(workerLock);
  return laneOf(lane).threads.size();
}

void RunOnBridgeWorker(VpnBridge& bridge, BridgeResult result, BridgeTask task, std::function<void()> onRefused) {
  bridge.workers.submit(std::move(result), std::move(task), onRefused, WorkerLane::tunnel);
}

void RunOnBridgeStopWorker(VpnBridge& bridge, BridgeResult result, BridgeTask task) {
  bridge.workers.submit(std::move(result), std::move(task), {}, WorkerLane::stop);
}

SideTask& SideTask::operator=(SideTask&& other) noexcept {
  if (this != &other) {
    // Move-assigning over a std::thread that is still joinable terminates the process, so the old
    // task is waited out first; the assignment can block.
    wait();
    _thread = std::move(other._thread);
  }
  return *this;
}

SideTask::~SideTask() { wait(); }

void SideTask::wait() {
  if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

SideTask RunBesideBridgeWorkers(BridgeLog& log, std::function<void()> task) {
  SideTask side;
  try {
    // The thread keeps a reference to the log, which therefore has to outlive the side task.
    side._thread = std::thread([&log, task = std::move(task)] {
      try {
        task();
      } catch (const std::exception& e) {
        log.write(std::string("ERROR: uncaught VPN side task exception: ") + e.what());
      } catch (...) {
        log.write("ERROR: uncaught unknown VPN side task exception");
      }
    });
  } catch (const std::system_error& e) {
    log.write(std::string("ERROR: cannot start a VPN side task: ") + e.what());
  }
  return side;
}

}  // namespace korvel::runner
