#include "native/draxo/pump/write_thread.h"

#include "native/draxo/pump/tests/pump_test_support.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/segment.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"

#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace korvel::core::pump {
namespace {

using testing::packetNumbered;

// The write function of the tests: records the number of each packet it is given and the
// thread that wrote it; the writes of chosen lists wait until the gate is opened.
class Recorder {
 public:
  WriteThread::Write write() {
    return [this](std::span<const netstack::PacketBuffer> packets, std::size_t& skipped) {
      skipped = 0;
      std::unique_lock lock(_mu);
      ++_lists;
      if (_lists == _gateAt) {
        _atGate = true;
        _gateCv.notify_all();
        _gateCv.wait(lock, [&] { return _open; });
      }
      for (const auto& packet : packets) {
        const auto bytes = packet.bytes();
        _numbers.push_back(static_cast<std::size_t>(bytes[0]) << 8 | static_cast<std::size_t>(bytes[1]));
        _threads.push_back(std::this_thread::get_id());
      }
      _doneCv.notify_all();
      return _failAt == _lists ? runtime::Error::make(runtime::ErrorKind::closed, "gone") : runtime::Error{};
    };
  }
  void gateList(std::size_t n) { _gateAt = n; }
  void failList(std::size_t n) { _failAt = n; }
  // Until the gated write has begun: what is sent from then on waits behind it.
  void waitAtGate() {
    std::unique_lock lock(_mu);
    _gateCv.wait(lock, [&] { return _atGate; });
  }
  void open() {
    std::lock_guard lock(_mu);
    _open = true;
    _gateCv.notify_all();
  }
  // Packets written.
  void waitWritten(std::size_t packets) {
    std::unique_lock lock(_mu);
    _doneCv.wait(lock, [&] { return _numbers.size() >= packets; });
  }
  // Packets written within `limit`: false when they were not.
  bool waitWrittenFor(std::size_t packets, std::chrono::seconds limit) {
    std::unique_lock lock(_mu);
    return _doneCv.wait_for(lock, limit, [&] { return _numbers.size() >= packets; });
  }
  std::size_t written() {
    std::lock_guard lock(_mu);
    return _numbers.size();
  }
  std::size_t lists() {
    std::lock_guard lock(_mu);
    return _lists;
  }
  std::vector<std::size_t> numbers() {
    std::lock_guard lock(_mu);
    return _numbers;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(_mu);
    return _threads;
  }

 private:
  std::mutex _mu;
  std::condition_variable _gateCv, _doneCv;
  bool _open = false, _atGate = false;
  std::size_t _gateAt = 0, _failAt = 0, _lists = 0;
  std::vector<std::size_t> _numbers;
  std::vector<std::thread::id> _threads;
};

std::vector<netstack::PacketBuffer> listOf(std::initializer_list<std::pair<std::size_t, std::size_t>> numberAndSize) {
  std::vector<netstack::PacketBuffer> packets;
  for (auto [number, size] : numberAndSize) {
    packets.push_back(netstack::PacketBuffer::copyOf(packetNumbered(number, size)));
  }
  return packets;
}

// Larger than a list written at once.
constexpr std::size_t kLarge = WriteThread::kInlineBytes + 1;

// Queues large lists, numbered from 1, until one more would pass the bound; answers how many.
// The first is the recorder's gated write, alone: the rest wait behind it.
std::size_t fillToTheBound(WriteThread& thread, Recorder& recorder) {
  const std::size_t fill = WriteThread::kMaxQueuedBytes / kLarge;
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < fill; ++i) {
    auto list = listOf({{i + 1, kLarge}});
    EXPECT_TRUE(thread.send(list, skipped).ok());
    if (i == 0) recorder.waitAtGate();
  }
  return fill;
}

// What the recorder takes for the number of an IPv4 packet: its first two bytes.
constexpr std::size_t kIpv4Number = 0x4500;

netstack::PacketBuffer acknowledgment() {
  using netstack::testing::ip;
  return netstack::testing::tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, {}, netstack::tcp::flag::ack);
}

TEST(WriteThread, AnIdleCallerWritesASmallListItselfUnlessNobodyWaitsForItOrItsThreadIsTheLimit) {
  Recorder recorder;
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;
  const auto caller = std::this_thread::get_id();

  // Idle: a small list is written before send() returns, on the caller's thread.
  auto first = listOf({{1, 40}});
  ASSERT_TRUE(thread.send(first, skipped).ok());
  EXPECT_EQ(recorder.written(), 1u);

  // Acknowledgements only: the thread's.
  std::vector<netstack::PacketBuffer> acks;
  acks.push_back(acknowledgment());
  acks.push_back(acknowledgment());
  ASSERT_TRUE(thread.send(acks, skipped).ok());
  recorder.waitWritten(3);

  // From tasks of a runtime that have another queued behind them: the first task since the
  // runtime's thread waited writes its list itself (one connection's packet, the thread not
  // the limit); a task that runs once the thread has gone a while without waiting hands its
  // list over (many connections at once).
  runtime::Runtime rt(time::SystemClock::instance(), {.threads = 1, .queueHandOvers = true});
  std::promise<std::thread::id> sent;
  rt.post([&] {
    asio::post(rt.executor(), [] {});
    auto list = listOf({{4, 40}});
    ASSERT_TRUE(thread.send(list, skipped).ok());
    asio::post(rt.context(), [&] {
      runtime::testing::runUntilAwakeFor(WriteThread::kCallerBusyAfter);
      asio::post(rt.executor(), [] {});
      auto busy = listOf({{5, 40}});
      ASSERT_TRUE(thread.send(busy, skipped).ok());
      sent.set_value(std::this_thread::get_id());
    });
  });
  auto sender = sent.get_future();
  ASSERT_EQ(sender.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto runtimeThread = sender.get();
  recorder.waitWritten(5);

  EXPECT_EQ(recorder.numbers(), (std::vector<std::size_t>{1, kIpv4Number, kIpv4Number, 4, 5}));
  const auto threads = recorder.threads();
  EXPECT_EQ(threads[0], caller);
  EXPECT_EQ(threads[3], runtimeThread);
  for (std::size_t i : {1u, 2u, 4u}) {
    EXPECT_NE(threads[i], caller) << "packet " << i + 1;
    EXPECT_NE(threads[i], runtimeThread) << "packet " << i + 1;
  }
}

// After a list from a caller that is the limit the thread watches a while for the next one
// before it sleeps: lists that come at once, within that while, just after it and long after
// it (the thread asleep) are all written, the last of each round with no list behind it.
TEST(WriteThread, ListsComingWhileTheThreadWatchesOrAfterItSleptAreAllWritten) {
  Recorder recorder;
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;
  const std::vector<std::chrono::microseconds> gaps = {
      std::chrono::microseconds(0),  WriteThread::kWatchFor / 5,     WriteThread::kWatchFor - std::chrono::microseconds(5),
      WriteThread::kWatchFor,        WriteThread::kWatchFor + std::chrono::microseconds(5), WriteThread::kWatchFor * 4,
      std::chrono::microseconds(2000)};
  std::size_t sent = 0;
  for (int round = 0; round < 10; ++round) {
    for (const auto gap : gaps) {
      // Waited out without sleeping: a sleep of a few microseconds lasts far longer.
      const auto until = std::chrono::steady_clock::now() + gap;
      while (std::chrono::steady_clock::now() < until) {
      }
      auto list = listOf({{++sent, kLarge}});
      ASSERT_TRUE(thread.send(list, skipped).ok());
    }
    ASSERT_TRUE(recorder.waitWrittenFor(sent, std::chrono::seconds(30)))
        << "round " << round << ": " << recorder.written() << " of " << sent << " written";
  }
  std::vector<std::size_t> expected(sent);
  for (std::size_t i = 0; i < sent; ++i) expected[i] = i + 1;
  EXPECT_EQ(recorder.numbers(), expected);
}

TEST(WriteThread, ListsAfterALargeOneWaitBehindItAndGoInTheirOrderInOneWrite) {
  Recorder recorder;
  recorder.gateList(1);
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;

  // Large: queued, and its write waits at the gate. Everything after it queues behind it,
  // the small lists too, although each alone would go at once.
  std::vector<std::vector<netstack::PacketBuffer>> lists;
  lists.push_back(listOf({{1, kLarge}, {2, kLarge}}));
  lists.push_back(listOf({{3, 40}}));
  lists.push_back(listOf({{4, kLarge}}));
  lists.push_back(listOf({{5, 40}, {6, 52}}));
  for (auto& list : lists) {
    ASSERT_TRUE(thread.send(list, skipped).ok());
    EXPECT_TRUE(list.empty());
    if (&list == &lists.front()) recorder.waitAtGate();
  }
  recorder.open();
  recorder.waitWritten(6);
  // The three lists that waited behind the gated one went in one write.
  EXPECT_EQ(recorder.lists(), 2u);
  EXPECT_EQ(recorder.numbers(), (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
}

// A flush returns once the lists queued before it are written, the one being written when
// it began included; after a stop it returns at once.
TEST(WriteThread, AFlushReturnsOnceEveryListGivenBeforeItIsWritten) {
  Recorder recorder;
  recorder.gateList(1);
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;
  auto gated = listOf({{1, kLarge}});
  ASSERT_TRUE(thread.send(gated, skipped).ok());
  recorder.waitAtGate();
  auto behind = listOf({{2, kLarge}, {3, 40}});
  ASSERT_TRUE(thread.send(behind, skipped).ok());

  std::promise<std::size_t> writtenAtFlush;
  std::thread flusher([&] {
    thread.flush();
    writtenAtFlush.set_value(recorder.written());
  });
  recorder.open();
  auto written = writtenAtFlush.get_future();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(written.get(), 3u);
  flusher.join();

  thread.stop();
  thread.flush();
}

TEST(WriteThread, AFailedWriteFailsTheCallsAfterItAndNothingQueuedBehindItIsWritten) {
  Recorder recorder;
  recorder.gateList(1);
  recorder.failList(1);
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;
  const std::size_t fill = fillToTheBound(thread, recorder);
  // This call waits for room, which the failed first write makes: it answers the failure.
  std::thread opener([&] { recorder.open(); });
  auto over = listOf({{fill + 1, kLarge}});
  EXPECT_EQ(thread.send(over, skipped).message(), "gone");
  opener.join();
  // The failure stays; a small list that would have gone at once is refused too.
  auto small = listOf({{fill + 2, 40}});
  EXPECT_EQ(thread.send(small, skipped).message(), "gone");
  thread.stop();
  EXPECT_EQ(recorder.numbers(), (std::vector<std::size_t>{1}));
}

TEST(WriteThread, ASendPastTheBoundWaitsForRoomAndStopDropsWhatWaits) {
  Recorder recorder;
  recorder.gateList(1);
  WriteThread thread(recorder.write());
  std::size_t skipped = 0;
  const std::size_t fill = fillToTheBound(thread, recorder);

  // Past the bound: the call returns only once the thread wrote something.
  std::thread opener([&] { recorder.open(); });
  auto over = listOf({{fill + 1, kLarge}});
  ASSERT_TRUE(thread.send(over, skipped).ok());
  EXPECT_GE(recorder.written(), 1u);
  opener.join();
  recorder.waitWritten(fill + 1);
  EXPECT_EQ(recorder.numbers().size(), fill + 1);

  // Stopped while a write waits at the gate: what is queued behind it is dropped, and a
  // caller waiting for room is answered closed.
  Recorder gated;
  gated.gateList(1);
  WriteThread second(gated.write());
  ASSERT_EQ(fillToTheBound(second, gated), fill);
  runtime::Error waited;
  std::thread sender([&] {
    auto list = listOf({{fill + 1, kLarge}});
    waited = second.send(list, skipped);
  });
  std::thread stopper([&] { second.stop(); });
  sender.join();
  EXPECT_EQ(waited.message(), "draxo: adapter is closed");
  gated.open();
  stopper.join();
  EXPECT_EQ(gated.numbers(), (std::vector<std::size_t>{1}));
  auto after = listOf({{1, 40}});
  EXPECT_EQ(second.send(after, skipped).message(), "draxo: adapter is closed");
}

}  // namespace
}  // namespace korvel::core::pump
