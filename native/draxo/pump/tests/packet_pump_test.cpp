#include "native/draxo/pump/packet_pump.h"

#include "native/draxo/pump/adapter_pump.h"
#include "native/draxo/pump/tests/pump_test_support.h"
#include "platform/wintun/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::pump {
namespace {

using namespace std::chrono_literals;

// The calls a pump made, in order.
struct Calls {
  std::mutex mu;
  std::vector<std::string> seen;
  void add(std::string what) {
    std::lock_guard lock(mu);
    seen.push_back(std::move(what));
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mu);
    return seen;
  }
};

TEST(PacketPump, CloseOfANeverStartedPumpDisposesWithoutWaiting) {
  Calls calls;
  PacketPump pump([&](runtime::CancelToken) { calls.add("run"); }, [&] { calls.add("wake"); },
                  [&] { calls.add("dispose"); });
  const auto before = std::chrono::steady_clock::now();
  pump.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(calls.taken(), std::vector<std::string>{"dispose"});
  EXPECT_FALSE(pump.Start());
  pump.Close();
  EXPECT_EQ(calls.taken(), std::vector<std::string>{"dispose"});
}

TEST(PacketPump, StartAnswersTrueOnce) {
  PacketPump pump([](runtime::CancelToken stop) { (void)stop.waitBlocking(); }, {}, {});
  EXPECT_TRUE(pump.Start());
  EXPECT_FALSE(pump.Start());
  pump.Close();
  EXPECT_FALSE(pump.Start());
}

TEST(PacketPump, CloseFiresStopWakesWaitsForTheRunThenDisposes) {
  Calls calls;
  auto event = *platform::wintun::Event::create();
  std::atomic<bool> stopSeenAtWake{false};
  runtime::CancelToken seenToken;
  PacketPump pump(
      [&](runtime::CancelToken stop) {
        seenToken = stop;
        calls.add("run");
        // Blocked until woken, as the outbound pump is in its wait.
        const std::array<platform::wintun::WaitHandle, 1> handles{event->handle()};
        while (!stop.isDone()) (void)platform::wintun::waitAny(handles, 10s);
        std::this_thread::sleep_for(20ms);  // Close must wait for this
        calls.add("run returns");
      },
      [&] {
        stopSeenAtWake = seenToken.isDone();
        calls.add("wake");
        (void)event->set();
      },
      [&] { calls.add("dispose"); });
  ASSERT_TRUE(pump.Start());
  while (calls.taken().empty()) std::this_thread::sleep_for(1ms);
  pump.Close();
  EXPECT_EQ(calls.taken(), (std::vector<std::string>{"run", "wake", "run returns", "dispose"}));
  EXPECT_TRUE(stopSeenAtWake.load());
}

TEST(PacketPump, ConcurrentClosesDisposeOnceAndBothReturnAfterTheRun) {
  std::atomic<int> disposed{0};
  std::atomic<bool> runEnded{false};
  PacketPump pump(
      [&](runtime::CancelToken stop) {
        (void)stop.waitBlocking();
        std::this_thread::sleep_for(20ms);
        runEnded = true;
      },
      {}, [&] { ++disposed; });
  ASSERT_TRUE(pump.Start());
  std::atomic<bool> endedAtSecondReturn{false};
  std::thread other([&] {
    pump.Close();
    endedAtSecondReturn = runEnded.load();
  });
  pump.Close();
  EXPECT_TRUE(runEnded.load());
  other.join();
  EXPECT_TRUE(endedAtSecondReturn.load());
  EXPECT_EQ(disposed.load(), 1);
}

TEST(PacketPump, DestructionClosesAStartedPump) {
  std::atomic<int> disposed{0};
  {
    PacketPump pump([](runtime::CancelToken stop) { (void)stop.waitBlocking(); }, {}, [&] { ++disposed; });
    ASSERT_TRUE(pump.Start());
  }
  EXPECT_EQ(disposed.load(), 1);
}

// The engine's wiring: the outbound pump over the ring and its stop event, woken through
// the event and disposed by ending the ring.
TEST(AdapterPump, ClosesPromptlyAndEndsTheRing) {
  testing::MemoryRing ring;
  testing::PumpLog log;
  auto pump = makeOutboundPump(
      ring.session, *platform::wintun::Event::create(),
      [&log](std::span<const std::byte> batch) {
        log.addBatch(batch);
        return runtime::Error();
      },
      [&log](runtime::Error err) { log.addError(std::move(err)); }, 60s);
  ASSERT_TRUE(pump->Start());
  ASSERT_TRUE(ring.device->systemSend(testing::packetNumbered(1)));
  ASSERT_TRUE(log.waitPackets(1));
  std::this_thread::sleep_for(20ms);  // back in its wait, which only the stop event ends in time
  const auto before = std::chrono::steady_clock::now();
  pump->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_FALSE(ring.device->sessionRunning());
  EXPECT_TRUE(log.errors().empty());
}

TEST(AdapterPump, NeverStartedPumpEndsTheRingWithoutWaiting) {
  testing::MemoryRing ring;
  std::atomic<int> batches{0};
  auto pump = makeOutboundPump(
      ring.session, *platform::wintun::Event::create(),
      [&](std::span<const std::byte>) {
        ++batches;
        return runtime::Error();
      },
      {});
  ASSERT_TRUE(ring.device->systemSend(testing::packetNumbered(1)));
  const auto before = std::chrono::steady_clock::now();
  pump->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(ring.device->sessionRunning());
  EXPECT_FALSE(pump->Start());  // the engine start fails with "packet pump already closed"
  EXPECT_EQ(batches.load(), 0);
}

}  // namespace
}  // namespace korvel::core::pump
