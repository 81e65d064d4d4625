#include "native/draxo/pump/reactor_pump.h"

#include "native/draxo/pump/adapter_writer.h"

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/udp/udp_forwarder_request.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pump/tests/pump_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace korvel::core::pump {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::MemoryRing;
using testing::packetNumbered;
using testing::PumpLog;

constexpr auto kHangGuard = 10s;

// The production runtime: one thread for the tunnel's tasks.
runtime::Runtime::Options oneThread() {
  runtime::Runtime::Options options;
  options.threads = 1;
  return options;
}

// The batches as the log keeps them (framed).
PacketSink loggingSink(PumpLog& log) {
  return [&log](std::vector<netstack::PacketBuffer> packets) {
    Bytes framed;
    for (const auto& packet : packets) EXPECT_TRUE(AppendRecord(framed, packet.bytes(), packet.offload()));
    log.addBatch(framed);
    return runtime::Error();
  };
}

ErrorRecorder loggingRecorder(PumpLog& log) {
  return [&log](runtime::Error err) { log.addError(std::move(err)); };
}

class ReactorPumpTest : public ::testing::Test {
 protected:
  runtime::Runtime rt{time::SystemClock::instance(), oneThread()};
  MemoryRing ring;
  PumpLog log;
};

// The batches go from the pump to the stack without changing threads: the pump reads on
// the runtime's thread, which is the thread the stack handles the packets on.
TEST_F(ReactorPumpTest, ReadsOnTheRuntimeThreadTheStackHandlesThePacketsOn) {
  auto link = std::make_shared<netstack::ChannelLink>();
  netstack::Stack::Options options;
  options.link = link;
  options.transports.push_back(netstack::UdpProtocol::factory());
  auto stack = netstack::Stack::create(rt, std::move(options));
  std::promise<std::thread::id> stackThread;
  std::atomic<bool> handled{false};
  auto udp = stack->transportAs<netstack::UdpProtocol>(netstack::kProtocolUdp);
  ASSERT_NE(udp, nullptr);
  udp->setForwarder([&](netstack::UdpForwarderRequest&) {
    if (!handled.exchange(true)) stackThread.set_value(std::this_thread::get_id());
    return false;
  });

  std::mutex mu;
  std::vector<std::pair<std::thread::id, bool>> sinkThreads;  // and whether it was the runtime's
  ReactorPump pump(
      rt, ring.session,
      [&](std::vector<netstack::PacketBuffer> packets) {
        {
          std::lock_guard lock(mu);
          sinkThreads.emplace_back(std::this_thread::get_id(), rt.runningInThisThread());
        }
        link->injectBatch(std::move(packets));
        return runtime::Error();
      },
      loggingRecorder(log));
  ASSERT_TRUE(pump.Start());

  const auto datagram = netstack::testing::udpPacket(netstack::testing::ip("10.0.0.2"), 40000,
                                                     netstack::testing::ip("192.0.2.9"), 53,
                                                     netstack::testing::bytesOf("where"));
  ASSERT_TRUE(ring.device->systemSend(datagram.bytes()));
  auto seen = stackThread.get_future();
  ASSERT_EQ(seen.wait_for(kHangGuard), std::future_status::ready) << "the stack never saw the datagram";
  const std::thread::id stackId = seen.get();
  pump.Close();
  stack->stop();

  std::lock_guard lock(mu);
  ASSERT_FALSE(sinkThreads.empty());
  for (const auto& [id, onRuntime] : sinkThreads) {
    EXPECT_TRUE(onRuntime);
    EXPECT_EQ(id, stackId);
  }
  EXPECT_TRUE(log.errors().empty());
}

// Packets that wait go in full batches and the rest at once; packets that come one by one
// to an idle pump wake it every time (none waits for the next).
TEST_F(ReactorPumpTest, WaitingPacketsGoInBatchesAndEveryLaterPacketWakesThePump) {
  for (std::size_t i = 0; i < 70; ++i) ASSERT_TRUE(ring.device->systemSend(packetNumbered(i)));
  ReactorPump pump(rt, ring.session, loggingSink(log), loggingRecorder(log));
  ASSERT_TRUE(pump.Start());
  ASSERT_TRUE(log.waitPackets(70, kHangGuard));
  const auto batches = log.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 64u);
  EXPECT_EQ(batches[1].size(), 6u);

  for (std::size_t i = 70; i < 270; ++i) {
    ASSERT_TRUE(ring.device->systemSend(packetNumbered(i)));
    ASSERT_TRUE(log.waitPackets(i + 1, kHangGuard)) << "packet " << i << " was left waiting";
  }
  std::size_t n = 0;
  for (const auto& batch : log.batches()) {
    for (const auto& packet : batch) EXPECT_EQ(packet, packetNumbered(n++));
  }
  EXPECT_TRUE(log.errors().empty());
}

// However the pump is closed, Close returns, no batch reaches the sink after it, and the
// ring has ended.
enum class CloseFrom { otherThreadWhileTheSinkHoldsABatch, insideTheSink, afterTheAdapterWentAway, beforeStart };

class ReactorPumpClose : public ReactorPumpTest, public ::testing::WithParamInterface<CloseFrom> {};

TEST_P(ReactorPumpClose, ReturnsAndNothingIsDeliveredAfterIt) {
  const CloseFrom from = GetParam();
  std::promise<void> firstCall;
  std::promise<void> letGo;
  auto letGoFuture = letGo.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> inFlight{false};
  std::atomic<bool> closed{false};
  std::atomic<bool> deliveredAfterClose{false};
  std::unique_ptr<ReactorPump> pump;
  pump = std::make_unique<ReactorPump>(
      rt, ring.session,
      [&](std::vector<netstack::PacketBuffer>) {
        if (closed.load()) deliveredAfterClose = true;
        if (calls.fetch_add(1) != 0) return runtime::Error();
        inFlight = true;
        if (from == CloseFrom::insideTheSink) pump->Close();
        firstCall.set_value();
        if (from == CloseFrom::otherThreadWhileTheSinkHoldsABatch) letGoFuture.wait();
        inFlight = false;
        return runtime::Error();
      },
      loggingRecorder(log));

  if (from != CloseFrom::beforeStart) {
    ASSERT_TRUE(pump->Start());
    ASSERT_TRUE(ring.device->systemSend(packetNumbered(0)));
    ASSERT_EQ(firstCall.get_future().wait_for(kHangGuard), std::future_status::ready);
    if (from == CloseFrom::afterTheAdapterWentAway) {
      ring.adapter->close();
      ring.adapter.reset();
    }
  }

  // Close from a thread of its own, so that a Close that hangs fails the test.
  std::promise<void> closeReturned;
  auto returned = closeReturned.get_future();
  std::thread closer([&] {
    if (from != CloseFrom::insideTheSink) {
      pump->Close();
      // A batch the sink still held when Close began has come back by now.
      EXPECT_FALSE(inFlight.load());
    }
    closed = true;
    closeReturned.set_value();
  });
  letGo.set_value();
  const bool done = returned.wait_for(kHangGuard) == std::future_status::ready;
  EXPECT_TRUE(done) << "Close never returned";
  if (!done) {
    closer.detach();
    return;
  }
  closer.join();

  // What the system sends from now on stays where it is.
  for (std::size_t i = 1; i < 5; ++i) (void)ring.device->systemSend(packetNumbered(i));
  std::promise<void> drained;
  rt.post([&] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(kHangGuard), std::future_status::ready);
  EXPECT_FALSE(deliveredAfterClose.load());
  EXPECT_LE(calls.load(), 1);
  EXPECT_FALSE(ring.device->sessionRunning());
  EXPECT_FALSE(pump->Start());
  pump.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReactorPumpClose,
                         ::testing::Values(CloseFrom::otherThreadWhileTheSinkHoldsABatch, CloseFrom::insideTheSink,
                                           CloseFrom::afterTheAdapterWentAway, CloseFrom::beforeStart),
                         [](const ::testing::TestParamInfo<CloseFrom>& info) -> std::string {
                           switch (info.param) {
                             case CloseFrom::otherThreadWhileTheSinkHoldsABatch: return "whileTheSinkHoldsABatch";
                             case CloseFrom::insideTheSink: return "insideTheSink";
                             case CloseFrom::afterTheAdapterWentAway: return "afterTheAdapterWentAway";
                             case CloseFrom::beforeStart: return "beforeStart";
                           }
                           return "unknown";
                         });

// A pump that stopped reading delivers nothing more, and its ring stays open for what goes
// towards the system until Close ends it.
TEST_F(ReactorPumpTest, StoppedReadingLeavesTheRingOpenForWritesUntilClose) {
  ReactorPump pump(rt, ring.session, loggingSink(log), loggingRecorder(log));
  ASSERT_TRUE(pump.Start());
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  ASSERT_TRUE(log.waitPackets(1, kHangGuard));
  pump.StopReading();

  ASSERT_TRUE(ring.device->systemSend(packetNumbered(2)));
  std::promise<void> drained;
  rt.post([&] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(log.packetCount(), 1u);
  EXPECT_FALSE(pump.Start());

  AdapterWriter writer(ring.session);
  EXPECT_TRUE(writer.WritePacket(packetNumbered(3)).ok());
  EXPECT_EQ(ring.device->systemReceive(), std::optional<std::vector<std::byte>>(packetNumbered(3)));
  pump.Close();
  EXPECT_FALSE(ring.device->sessionRunning());
  EXPECT_FALSE(writer.WritePacket(packetNumbered(4)).ok());
}

// On virtual time the pump reads when the clock is driven, and Close from the driving
// thread returns without the clock moving.
TEST(ReactorPumpVirtual, ReadsWhenTheClockIsDrivenAndClosesWithoutIt) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  MemoryRing ring;
  PumpLog log;
  ReactorPump pump(rt, ring.session, loggingSink(log), loggingRecorder(log));
  ASSERT_TRUE(pump.Start());
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  clock.runUntilIdle();
  EXPECT_EQ(log.packetCount(), 1u);
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(2)));
  pump.Close();
  clock.runUntilIdle();
  EXPECT_EQ(log.packetCount(), 1u);
  EXPECT_FALSE(ring.device->sessionRunning());
}

}  // namespace
}  // namespace korvel::core::pump
