/*
 * Exercises the virtual executor from plain posts up to real sockets. Posted work and timers run
 * when a test drives the loop: advance() moves virtual time, runUntilIdle() drains what is due
 * now, and the pump calls wait in real time for other threads or descriptors without moving the
 * virtual clock. Most tests append names to a shared log and compare the whole sequence, so order
 * matters as much as the fact that something ran.
 */
#include "platform/toolkit/async/virtual_executor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/async/tests/virtual_loop_fixture.h"
#include "testing/support/peer.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

class VirtualExecutorTest : public VirtualLoopTest {
 protected:
  std::vector<std::string> log;
  auto record(std::string what) {
    // Copies the text, since the closure runs long after record() has returned.
    return [this, what] { log.push_back(what); };
  }
};

TEST_F(VirtualExecutorTest, PostsRunInOrderOnlyWhenDriven) {
  executor.post(record("a"));
  executor.post([this] {
    log.push_back("b");
    executor.post(record("d"));  // posted while running: after what was queued before
  });
  executor.post(record("c"));
  EXPECT_TRUE(log.empty());
  executor.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(VirtualExecutorTest, DelayedPostsRunByDeadlineThenPostingOrder) {
  struct Case {
    Duration delay;
    std::string name;
  };
  // Deadlines are shuffled and two are duplicated: 10a must precede 10b, and 30a precede 30b, by
  // posting order alone.
  const std::vector<Case> cases = {{30ms, "30a"}, {10ms, "10a"}, {30ms, "30b"}, {0ms, "0"}, {10ms, "10b"}};
  for (const auto& c : cases) executor.postAfter(c.delay, record(c.name));
  executor.post(record("post"));

  executor.advance(9ms);
  EXPECT_EQ(log, (std::vector<std::string>{"post", "0"}));
  // 9ms stopped just short of the 10ms pair; 21ms more reaches exactly 30ms, so a deadline equal
  // to the new time counts as due.
  executor.advance(21ms);
  EXPECT_EQ(log, (std::vector<std::string>{"post", "0", "10a", "10b", "30a", "30b"}));
}

TEST_F(VirtualExecutorTest, TimerSeesItsDeadlineAsNowAndWorkPostedThereRunsBeforeLaterTimers) {
  const MonoTime start = executor.now();
  MonoTime seen{};
  executor.postAfter(5s, [&] {
    seen = executor.now();
    executor.post(record("posted at 5s"));
  });
  executor.postAfter(6s, record("6s"));
  // One big step still stops at 5s and then 6s on its way to 10s, which is why the callback reads
  // 5s and its post runs before the 6s timer.
  executor.advance(10s);
  EXPECT_EQ(seen - start, 5s);
  EXPECT_EQ(log, (std::vector<std::string>{"posted at 5s", "6s"}));
}

TEST_F(VirtualExecutorTest, CancelledDelayedPostNeverRuns) {
  const auto id = executor.postAfter(1s, record("cancelled"));
  executor.postAfter(1s, record("kept"));
  EXPECT_TRUE(executor.cancel(id));
  // An id can be cancelled once; a second attempt reports that nothing was there to remove.
  EXPECT_FALSE(executor.cancel(id));
  executor.advance(2s);
  EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(VirtualExecutorTest, TwoExecutorsOnOneClockInterleaveDeterministically) {
  VirtualExecutor runner(clock);
  executor.postAfter(1s, [&] {
    log.push_back("app@1s");
    runner.post(record("runner reply"));
  });
  runner.postAfter(1s, record("runner@1s"));
  executor.postAfter(2s, record("app@2s"));
  runner.post([&] {
    log.push_back("runner now");
    executor.post(record("app from runner"));
  });
  // At time zero runner's post runs and hands work to the other executor. At 1s both have a timer,
  // and the one scheduled first goes first; the reply it posts to runner then runs ahead of
  // runner's own 1s timer, because ready work on either executor is drained before the next timer
  // fires.
  clock.advance(3s);
  EXPECT_EQ(log, (std::vector<std::string>{"runner now", "app from runner", "app@1s", "runner reply",
                                           "runner@1s", "app@2s"}));
}

TEST_F(VirtualExecutorTest, CurrentIsTheRunningExecutorElseTheThreadDefault) {
  VirtualExecutor runner(clock);
  EXPECT_EQ(Executor::current(), &executor);  // made first on this thread
  Executor* seen = nullptr;
  // No scope is entered here: running work is enough to make its executor the current one.
  runner.post([&] { seen = Executor::current(); });
  clock.runUntilIdle();
  EXPECT_EQ(seen, &runner);
  {
    Executor::Scope scope(runner);
    EXPECT_EQ(Executor::current(), &runner);
  }
  EXPECT_EQ(Executor::current(), &executor);
}

TEST_F(VirtualExecutorTest, ExceptionEscapingWorkIsReportedAndTheLoopGoesOn) {
  executor.post([] { throw std::runtime_error("boom"); });
  executor.postAfter(1s, [] { throw StateError("late"); });
  executor.postAfter(2s, record("after"));
  // Both failures are recorded with the kind of work they came from, and the 2s timer still runs
  // after them.
  executor.advance(3s);
  ASSERT_EQ(unhandled.size(), 2u);
  EXPECT_EQ(unhandled[0].type, "std::runtime_error");
  EXPECT_EQ(unhandled[0].where, "posted work");
  EXPECT_EQ(unhandled[1].type, "StateError");
  EXPECT_EQ(unhandled[1].where, "timer");
  EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

TEST_F(VirtualExecutorTest, PostFromAnotherThreadWakesPumpIo) {
  // Only the post crosses threads. The closure runs on the test thread inside pumpUntil(), so the
  // log needs no lock.
  std::thread worker([this] { executor.post(record("from worker")); });
  const bool done = executor.pumpUntil([this] { return !log.empty(); }, 10s);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(log, (std::vector<std::string>{"from worker"}));
}

TEST_F(VirtualExecutorTest, PumpIoDoesNotMoveVirtualTime) {
  const MonoTime before = executor.now();
  executor.postAfter(1ms, record("timer"));
  // Waits 1ms of real time, yet the timer due after 1ms of virtual time stays pending.
  EXPECT_FALSE(executor.pumpIo(1ms));
  EXPECT_EQ(executor.now(), before);
  EXPECT_TRUE(log.empty());
}

class FdWatchTest : public VirtualExecutorTest {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0); }
  void TearDown() override {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  // -1 means not open, so TearDown() skips a descriptor that was never created or that a test has
  // already closed.
  int fds[2] = {-1, -1};
};

TEST_F(FdWatchTest, ReadableWatchSeesDataAndEndOfStream) {
  std::string received;
  bool closed = false;
  // Declared before the call that fills it, because the callback captures it by reference to
  // remove its own watch.
  Executor::WatchId id = 0;
  id = executor.watchFd(fds[0], FdEvents::readable, [&](FdEvents got) {
    ASSERT_TRUE(any(got & FdEvents::readable));
    char buf[64];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      received.append(buf, static_cast<std::size_t>(n));
    } else {
      closed = true;
      // A stream at its end stays readable, so without this the callback would be called again on
      // each poll.
      executor.unwatchFd(id);
    }
  });
  executor.runUntilIdle();
  EXPECT_TRUE(received.empty());

  ASSERT_EQ(::write(fds[1], "hello", 5), 5);
  executor.runUntilIdle();  // already readable: the non-blocking poll of the round sees it
  EXPECT_EQ(received, "hello");

  // From another thread, as a real peer would: pumpIo waits for it in real time.
  std::thread peer([this] {
    ASSERT_EQ(::write(fds[1], " world", 6), 6);
    ::close(fds[1]);
    // Keeps TearDown() from closing the same number twice; the join below makes this write visible
    // to the test thread.
    fds[1] = -1;
  });
  EXPECT_TRUE(executor.pumpUntil([&] { return closed; }, 10s));
  peer.join();
  EXPECT_EQ(received, "hello world");
}

TEST_F(FdWatchTest, WritableWatchFiresUntilUnwatched) {
  int calls = 0;
  Executor::WatchId id = 0;
  id = executor.watchFd(fds[0], FdEvents::writable, [&](FdEvents got) {
    EXPECT_TRUE(any(got & FdEvents::writable));
    // An idle socket remains writable, so the watch fires again in each round. Removing it on the
    // third call is also what lets runUntilIdle() come to an end.
    if (++calls == 3) executor.unwatchFd(id);
  });
  executor.runUntilIdle();
  EXPECT_EQ(calls, 3);
}

// The way the HTTP adapter and app sockets use it: a non-blocking TCP connect to a
// loopback listener, completion seen as writable, the accept as the listener readable.
TEST_F(VirtualExecutorTest, WatchesALoopbackTcpConnectAndAccept) {
  const std::string host = korvel::testing::peerSetting("KORVEL_ASYNC_TEST_HOST", "127.0.0.1");
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the kernel pick a free port; getsockname() later writes the chosen one back into
  // addr, which connect() then uses.
  addr.sin_port = 0;
  ASSERT_EQ(::inet_pton(AF_INET, host.c_str(), &addr.sin_addr), 1);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 4) != 0) {
    ::close(listener);
    KORVEL_PEER_UNAVAILABLE("cannot listen on " + host);
  }
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  int accepted = -1;
  bool connected = false;
  const auto acceptWatch = executor.watchFd(listener, FdEvents::readable, [&](FdEvents) {
    accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  });
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  const int rc = ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // A non-blocking connect either succeeds at once or reports that it is in progress; both lead to
  // a writable socket.
  ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
  Executor::WatchId connectWatch = 0;
  connectWatch = executor.watchFd(client, FdEvents::writable, [&](FdEvents got) {
    // Writable alone does not mean connected, since a failed connect also wakes the watch.
    // SO_ERROR tells the two apart.
    int err = 0;
    socklen_t errLen = sizeof err;
    ::getsockopt(client, SOL_SOCKET, SO_ERROR, &err, &errLen);
    connected = err == 0 && any(got & FdEvents::writable);
    executor.unwatchFd(connectWatch);
  });
  // Waits for both sides because the order in which connect and accept are seen is not fixed.
  EXPECT_TRUE(executor.pumpUntil([&] { return connected && accepted >= 0; }, 10s));
  executor.unwatchFd(acceptWatch);
  if (accepted >= 0) ::close(accepted);
  ::close(client);
  ::close(listener);
}

}  // namespace
}  // namespace korvel::toolkit::async
