/*
 * Runs jobs on real worker threads and checks that results, exceptions and cancellations come back
 * through the executor that was current when the job was submitted. The executor is virtual but
 * the threads are not, so tests pump it in real time and use promises as gates to fix the order of
 * events. Shutdown, an executor that goes first and a caller without an executor are covered too.
 */
#include "platform/toolkit/async/worker_pool.h"

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/async/zone.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace korvel::toolkit::async {
namespace {

using std::chrono::seconds;

class HashFailed : public AppException {
 public:
  HashFailed() : AppException("HashFailed", "file vanished") {}
};

class WorkerPoolTest : public ::testing::Test {
 protected:
  // A bound for a broken pool only: results come from real threads.
  template <class T>
  bool waitFor(const Future<T>& f) {
    return executor.pumpUntil([&] { return f.isReady(); }, std::chrono::seconds(20));
  }

  time::VirtualClock clock;
  // Declared after the clock it refers to, so it is destroyed before it.
  VirtualExecutor executor{clock};
};

TEST_F(WorkerPoolTest, RunsOnAWorkerAndCompletesOnTheExecutorThread) {
  WorkerPool pool(2);
  static const ZoneKey<std::string> kAttempt("attempt");
  const auto testThread = std::this_thread::get_id();
  std::thread::id workerThread;
  std::string zoneSeen;
  std::thread::id continuationThread;

  Future<int> sum;
  Zone::run(ZoneValues().set(kAttempt, "a-1"), [&] {
    // Submitted inside the zone but run later on another thread, so the job sees "a-1" only if the
    // zone is carried along with it.
    sum = pool.run([&] {
      workerThread = std::this_thread::get_id();
      const std::string* attempt = Zone::current().get(kAttempt);
      zoneSeen = attempt ? *attempt : "none";
      return 40 + 2;
    });
  });
  sum.onComplete([&](const Future<int>&) { continuationThread = std::this_thread::get_id(); });
  EXPECT_FALSE(sum.isReady()) << "the result is handed back by a post, never set from the worker";

  ASSERT_TRUE(waitFor(sum));
  // waitFor() stops as soon as the future is ready; the continuation may still be queued at that
  // point.
  executor.runUntilIdle();
  EXPECT_EQ(sum.value(), 42);
  EXPECT_NE(workerThread, testThread);
  EXPECT_EQ(continuationThread, testThread);
  EXPECT_EQ(zoneSeen, "a-1");
}

TEST_F(WorkerPoolTest, KeepsTheJobsExceptionWithItsType) {
  WorkerPool pool(1);
  auto failed = pool.run([]() -> std::string { throw HashFailed(); });
  // With a single worker, this job must run on the thread that has just seen the exception.
  auto after = pool.run([] {});  // the worker survives a throwing job
  ASSERT_TRUE(waitFor(failed));
  ASSERT_TRUE(waitFor(after));
  EXPECT_THROW(failed.value(), HashFailed);
  EXPECT_EQ(typeNameOf(failed.error()), "HashFailed");
  EXPECT_NO_THROW(after.value());
}

TEST_F(WorkerPoolTest, ShutdownFailsQueuedJobsWaitsForTheRunningOneAndRefusesNewOnes) {
  WorkerPool pool(1);
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> started;
  std::atomic<bool> queuedRan = false;
  auto running = pool.run([opened, &started] {
    started.set_value();
    opened.wait();
    return 1;
  });
  // Makes sure the first job occupies the only worker, so the next one is certain to stay queued.
  started.get_future().wait();
  auto queued = pool.run([&] { queuedRan = true; });

  // shutdown() blocks until the running job ends. Called on this thread it would never return, as
  // the gate is opened further down.
  std::thread closer([&] { pool.shutdown(); });
  while (!pool.isShutDown()) std::this_thread::yield();
  // shutdown() took the queue when it began; the running job is still held at the gate.
  gate.set_value();
  closer.join();
  // A refused job still yields a future, which fails with CancelledException; run() itself does
  // not throw.
  auto late = pool.run([] { return 3; });
  executor.runUntilIdle();

  EXPECT_EQ(running.value(), 1);
  EXPECT_THROW(queued.value(), CancelledException);
  EXPECT_FALSE(queuedRan);
  EXPECT_THROW(late.value(), CancelledException);
}

TEST_F(WorkerPoolTest, AResultWhoseExecutorHasGoneIsDropped) {
  // A pool outliving the executor that asked (a test's loop goes while a transfer's worker
  // still reads trust roots): the late result must not reach the freed executor.
  WorkerPool pool(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::shared_ptr<Executor::Remote> remote;
  {
    VirtualExecutor shortLived{clock};
    Executor::Scope scope(shortLived);
    // This handle may outlive the executor; after the block its post() returns false instead of
    // reaching freed memory.
    remote = shortLived.remote();
    pool.run([released] {
          released.wait();
          return 7;
        })
        .ignore();
  }
  EXPECT_FALSE(remote->post([] {})) << "a gone executor takes no more work";
  release.set_value();
  // Waits for the released job, so its attempt to deliver 7 happens within the test. Without
  // opening the gate first, this would block forever.
  pool.shutdown();
}

TEST_F(WorkerPoolTest, RefusesToRunWithoutACurrentExecutor) {
  WorkerPool pool(1);
  // A fresh thread has no current executor, so there is nowhere to deliver a result and run()
  // throws at once.
  std::thread outsider([&] { EXPECT_THROW(pool.run([] { return 0; }), StateError); });
  outsider.join();
}

}  // namespace
}  // namespace korvel::toolkit::async
