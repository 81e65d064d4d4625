#include "lib/runtime/chan.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/task_group.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace korvel::runtime {
namespace {

using std::chrono::seconds;

class ChanTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
};

TEST_F(ChanTest, NonBlockingSendAndReceiveRespectCapacityAndClose) {
  Chan<std::unique_ptr<int>> chan(2);
  EXPECT_EQ(chan.capacity(), 2u);
  EXPECT_EQ(chan.trySend(std::make_unique<int>(1)), SendStatus::sent);
  EXPECT_EQ(chan.trySend(std::make_unique<int>(2)), SendStatus::sent);
  auto third = std::make_unique<int>(3);
  EXPECT_EQ(chan.trySendFrom(third), SendStatus::full);
  ASSERT_NE(third, nullptr);  // kept by the caller
  EXPECT_EQ(chan.size(), 2u);

  EXPECT_TRUE(chan.close());
  EXPECT_FALSE(chan.close());
  EXPECT_EQ(chan.trySendFrom(third), SendStatus::closed);
  EXPECT_FALSE(chan.drained());
  EXPECT_EQ(**chan.tryRecv(), 1);  // receivers drain what is buffered
  EXPECT_EQ(**chan.tryRecv(), 2);
  EXPECT_FALSE(chan.tryRecv().has_value());
  EXPECT_TRUE(chan.drained());
  EXPECT_THROW(Chan<int>(0), std::invalid_argument);
}

asio::awaitable<std::vector<int>> receiveAll(Chan<int> chan) {
  std::vector<int> got;
  for (;;) {
    auto item = co_await chan.recv();
    if (!item) {
      EXPECT_EQ(item.error().kind(), ErrorKind::closed);
      co_return got;
    }
    got.push_back(*item);
  }
}

asio::awaitable<Error> sendRange(Chan<int> chan, int from, int to) {
  for (int i = from; i < to; ++i) {
    Error err = co_await chan.send(i);
    if (err) co_return err;
  }
  co_return Error();
}

TEST_F(ChanTest, SendWaitsForRoomAndReceiverDrainsBeforeClosed) {
  Chan<int> chan(1);
  auto sent = testing::start(rt, sendRange(chan, 0, 5));
  clock.runUntilIdle();
  EXPECT_FALSE(sent.ready());  // blocked after the first item
  EXPECT_EQ(chan.size(), 1u);
  auto received = testing::start(rt, receiveAll(chan));
  clock.runUntilIdle();
  ASSERT_TRUE(sent.ready());
  EXPECT_TRUE(sent.value()->ok());
  EXPECT_FALSE(received.ready());
  chan.close();
  clock.runUntilIdle();
  ASSERT_TRUE(received.ready());
  EXPECT_EQ(*received.value(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ChanTest, BlockedSendAndReceiveEndWithTheTokenOrTheClose) {
  Chan<int> full(1);
  ASSERT_EQ(full.trySend(1), SendStatus::sent);
  Chan<int> empty(1);
  auto [token, cancel] = CancelToken().withTimeout(rt, seconds(2));
  auto send = testing::start(rt, full.send(2, token));
  auto recv = testing::start(rt, empty.recv(token));
  auto sendClosed = testing::start(rt, full.send(3));
  clock.advance(seconds(2));
  ASSERT_TRUE(send.ready() && recv.ready());
  EXPECT_EQ(send.value()->kind(), ErrorKind::deadlineExceeded);
  EXPECT_EQ(recv.value()->error().kind(), ErrorKind::deadlineExceeded);
  EXPECT_EQ(full.size(), 1u);
  EXPECT_FALSE(sendClosed.ready());
  full.close();
  clock.runUntilIdle();
  ASSERT_TRUE(sendClosed.ready());
  EXPECT_EQ(sendClosed.value()->kind(), ErrorKind::closed);
  cancel();
}

asio::awaitable<std::string> firstOf(Chan<int> a, Chan<int> b, WakeSignal wake) {
  Select select;
  auto& fromA = select.recv(a);
  auto& fromB = select.recv(b);
  select.wake(wake);
  const std::size_t which = co_await select.wait();
  if (fromA.fired()) co_return "a" + std::to_string(*fromA.value);
  if (fromB.fired()) co_return "b" + std::to_string(*fromB.value);
  co_return "wake" + std::to_string(which);
}

TEST_F(ChanTest, SelectTakesOneCaseAndLeavesTheOtherItemsInPlace) {
  Chan<int> a(2);
  Chan<int> b(2);
  WakeSignal wake;
  // Everything ready at once: the first case wins, nothing else is consumed.
  ASSERT_EQ(a.trySend(1), SendStatus::sent);
  ASSERT_EQ(b.trySend(2), SendStatus::sent);
  wake.post();
  auto first = testing::start(rt, firstOf(a, b, wake));
  clock.runUntilIdle();
  EXPECT_EQ(*first.value(), "a1");
  EXPECT_EQ(b.size(), 1u);
  EXPECT_TRUE(wake.pending());

  auto second = testing::start(rt, firstOf(a, b, wake));
  clock.runUntilIdle();
  EXPECT_EQ(*second.value(), "b2");
  EXPECT_TRUE(wake.pending());

  // Nothing ready: a waiting select takes exactly one of two items sent together.
  wake.tryConsume();
  auto third = testing::start(rt, firstOf(a, b, wake));
  clock.runUntilIdle();
  EXPECT_FALSE(third.ready());
  rt.post([a, b]() mutable {
    a.trySend(10);
    b.trySend(20);
  });
  clock.runUntilIdle();
  EXPECT_EQ(*third.value(), "a10");
  EXPECT_EQ(*b.tryRecv(), 20);
}

TEST_F(ChanTest, PollTakesAReadyCaseOrNothing) {
  Chan<int> chan(1);
  {
    Select select;
    auto& got = select.recv(chan);
    EXPECT_FALSE(select.poll().has_value());
    EXPECT_FALSE(got.fired());
  }
  ASSERT_EQ(chan.trySend(5), SendStatus::sent);
  {
    Select select;
    auto& put = select.send(chan, 6);  // full: not taken, item kept
    auto& got = select.recv(chan);
    EXPECT_EQ(select.poll(), std::optional<std::size_t>(1));
    EXPECT_EQ(*got.value, 5);
    EXPECT_FALSE(put.sent());
    EXPECT_EQ(*put.item, 6);
  }
  EXPECT_EQ(chan.size(), 0u);
}

// Contention on a real pool: every item sent is received exactly once.
asio::awaitable<Error> produce(Chan<int> chan, int from, int count) {
  for (int i = from; i < from + count; ++i) {
    if (Error err = co_await chan.send(i)) co_return err;
  }
  co_return Error();
}

asio::awaitable<Error> consume(Chan<int> chan, std::shared_ptr<std::vector<std::atomic<int>>> seen) {
  for (;;) {
    auto item = co_await chan.recv();
    if (!item) co_return is(item.error(), ErrorKind::closed) ? Error() : item.error();
    (*seen)[static_cast<std::size_t>(*item)]++;
  }
}

TEST(ChanThreads, ManyProducersAndConsumersLoseAndDuplicateNothing) {
  Runtime rt(time::SystemClock::instance(), {.threads = 4});
  constexpr int kProducers = 8;
  constexpr int kPerProducer = 2000;
  Chan<int> chan(16);
  auto seen = std::make_shared<std::vector<std::atomic<int>>>(kProducers * kPerProducer);
  TaskGroup producers(rt, CancelToken());
  TaskGroup consumers(rt, CancelToken());
  for (int c = 0; c < 6; ++c) consumers.spawn(consume(chan, seen));
  for (int p = 0; p < kProducers; ++p) producers.spawn(produce(chan, p * kPerProducer, kPerProducer));
  EXPECT_TRUE(producers.joinBlocking().ok());
  chan.close();
  EXPECT_TRUE(consumers.joinBlocking().ok());
  for (std::size_t i = 0; i < seen->size(); ++i) ASSERT_EQ((*seen)[i].load(), 1) << "item " << i;
}

}  // namespace
}  // namespace korvel::runtime
