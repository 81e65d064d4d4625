/*
 * Runs QtExecutor against a real Qt event loop and real time, covering posts, timers, socket
 * watches, other threads and coroutine tasks. The fixture creates the application and the executor
 * on the test's thread, and runUntil() then pumps Qt events until the expected result shows up.
 * Callbacks therefore run on the same thread as the checks, so plain variables can carry results
 * between them. The last test builds a second executor to see what becomes of its pending work
 * when it is destroyed.
 */
#include "platform/toolkit/async/qt_executor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;

inline const ZoneKey<std::string> kTag{"tag"};

// Runs the Qt loop until done() holds, for at most `limit` of real time (a safety bound:
// the tests check order and results, never durations).
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the time limit, so a result that is already there counts even
  // when the limit has just passed.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Member order matters: QCoreApplication keeps referring to argc and argv, so they come before it
// and are destroyed after it. The executor comes later still, so it goes before the application
// does.
class QtExecutorTest : public ::testing::Test {
 protected:
  int argc = 1;
  char name[16] = "async_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QtExecutor executor;
  std::vector<std::string> log;
};

TEST_F(QtExecutorTest, RunsPostsAndTimersInOrderOnItsThread) {
  EXPECT_EQ(Executor::current(), &executor);
  EXPECT_TRUE(executor.isCurrentThread());
  executor.postAfter(20ms, [&] { log.push_back("20ms"); });
  const auto cancelled = executor.postAfter(5ms, [&] { log.push_back("cancelled"); });
  executor.postAfter(5ms, [&] { log.push_back("5ms a"); });
  executor.postAfter(5ms, [&] { log.push_back("5ms b"); });
  executor.post([&] { log.push_back("post 1"); });
  executor.post([&] { log.push_back("post 2"); });
  EXPECT_TRUE(executor.cancel(cancelled));
  // Six callbacks were scheduled and one was cancelled, which leaves five. The posts come first
  // although they were made after the timers, and the two 5 ms timers keep the order in which they
  // were set.
  ASSERT_TRUE(runUntil([&] { return log.size() == 5; }));
  EXPECT_EQ(log, (std::vector<std::string>{"post 1", "post 2", "5ms a", "5ms b", "20ms"}));
}

// The message handler is a plain function pointer and cannot capture anything, so the messages are
// kept in a static.
std::vector<std::string>& qtMessages() {
  static std::vector<std::string> messages;
  return messages;
}

void recordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  qtMessages().push_back(text.toStdString());
}

// A wait past QTimer's int milliseconds (a reminder weeks ahead) is armed, not refused by Qt
// as a negative interval and lost: it neither runs early nor stops being pending, and the
// timers around it keep their order.
TEST_F(QtExecutorTest, WaitsLongerThanQtTimersRangeStayPending) {
  qtMessages().clear();
  const QtMessageHandler previous = qInstallMessageHandler(recordQtMessage);
  // Thirty days is 2,592,000,000 ms, more than the 2,147,483,647 a 32-bit int can hold.
  const auto far = executor.postAfter(std::chrono::hours(24 * 30), [&] { log.push_back("30 days"); });
  // The largest duration there is: simply adding it to a positive current time would overflow.
  const auto never = executor.postAfter(Duration::max(), [&] { log.push_back("never"); });
  executor.postAfter(5ms, [&] { log.push_back("5ms"); });
  const bool ran = runUntil([&] { return !log.empty(); });
  QCoreApplication::processEvents();
  // Restored before the first assertion, since a failing ASSERT returns from the test and would
  // leave the recording handler installed.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(ran);
  EXPECT_EQ(log, (std::vector<std::string>{"5ms"}));
  EXPECT_EQ(qtMessages(), std::vector<std::string>{});
  EXPECT_TRUE(executor.cancel(far));
  EXPECT_TRUE(executor.cancel(never));
}

TEST_F(QtExecutorTest, PostFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ranOn;
  bool ran = false;
  // The worker just posts; ran and ranOn are written by the callback on the loop thread, where
  // runUntil() also reads them.
  std::thread worker([&] {
    executor.post([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  ASSERT_TRUE(runUntil([&] { return ran; }));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtExecutorTest, WatchesASocketPair) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
  std::string received;
  Executor::WatchId id = executor.watchFd(fds[0], FdEvents::readable, [&](FdEvents got) {
    EXPECT_TRUE(any(got & FdEvents::readable));
    char buf[16];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // A stream socket may deliver the four bytes in pieces, so each read is appended and the wait
    // is for the full "ping".
    if (n > 0) received.append(buf, static_cast<std::size_t>(n));
  });
  ASSERT_EQ(::write(fds[1], "ping", 4), 4);
  EXPECT_TRUE(runUntil([&] { return received == "ping"; }));
  // Unwatched before the descriptors are closed, as the system may reuse a closed number for
  // something else.
  executor.unwatchFd(id);
  ::close(fds[0]);
  ::close(fds[1]);
}

Task<std::string> taggedSleep(Duration d) {
  co_await delay(d);
  // Looked up after the wait, so it shows the zone the coroutine resumed in, not the one it was
  // called in.
  const std::string* tag = Zone::current().get(kTag);
  co_return tag != nullptr ? *tag : "none";
}

TEST_F(QtExecutorTest, TaskResumesOnTheLoopInItsZone) {
  // Zone::run() has returned by the time the 1 ms delay ends, so the zone is no longer set by the
  // call stack and must be brought back with the coroutine.
  Task<std::string> t = Zone::run(ZoneValues().set(kTag, "qt"), [] { return taggedSleep(1ms); });
  ASSERT_TRUE(runUntil([&] { return t.isReady(); }));
  EXPECT_EQ(t.future().value(), "qt");
}

TEST_F(QtExecutorTest, DestroyingItDropsPendingWorkAndBreaksSuspendedTasks) {
  auto local = std::make_unique<QtExecutor>();
  Future<std::string> result;
  bool posted = false;
  {
    Executor::Scope scope(*local);
    // Called within the scope so that its delay waits on local; on the fixture's executor it would
    // survive the reset below and stay pending.
    result = taggedSleep(1h);
    local->post([&] { posted = true; });
  }
  local.reset();
  // Gives a leftover Qt event the chance to run the posted callback, which would make the next
  // check fail.
  QCoreApplication::processEvents();
  EXPECT_FALSE(posted);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(typeNameOf(result.error()), "BrokenPromiseException");
}

}  // namespace
}  // namespace korvel::toolkit::async
