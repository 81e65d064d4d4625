#include "native/draxo/lifecycle/engine_lock.h"

#include <gtest/gtest.h>

namespace korvel::core::lifecycle {
namespace {

TEST(EngineLockTest, WhileRunningRunsOnlyBeforeTheStop) {
  std::mutex mu;
  auto [done, fire] = runtime::CancelToken::background().withCancel();
  int runs = 0;
  EXPECT_TRUE(WhileRunning(mu, done, [&] { ++runs; }));
  bool seenDone = false;
  CloseRunning(mu, fire, [&] { seenDone = done.isDone(); });
  EXPECT_TRUE(seenDone);
  EXPECT_FALSE(WhileRunning(mu, done, [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  // A callback on the stop signal never runs under the lock.
  auto [done2, fire2] = runtime::CancelToken::background().withCancel();
  bool lockFree = false;
  auto registration = done2.onDone([&, m = &mu] {
    lockFree = m->try_lock();
    if (lockFree) m->unlock();
  });
  CloseRunning(mu, fire2, [] {});
  EXPECT_TRUE(lockFree);
}

}  // namespace
}  // namespace korvel::core::lifecycle
