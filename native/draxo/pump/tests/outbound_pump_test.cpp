#include "native/draxo/pump/outbound_pump.h"

#include "lib/netstack/link/segment_offload.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "native/draxo/pump/tests/pump_test_support.h"
#include "platform/wintun/event.h"
#include "platform/wintun/failure.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <thread>

namespace korvel::core::pump {
namespace {

using namespace std::chrono_literals;
using platform::wintun::FailureCode;
using platform::wintun::MemoryAdapterLibrary;
using testing::Bytes;
using testing::MemoryRing;
using testing::packetNumbered;
using testing::PumpLog;

// A ring that answers a script: packets of any length (the real rings never hand out
// empty or oversize ones, but the pump must not trust that), then "no more items". A
// released packet's bytes are overwritten, as a ring reuses their room.
class ScriptedRing final : public platform::wintun::Session {
 public:
  explicit ScriptedRing(std::deque<Bytes> script, std::deque<netstack::PacketOffload> facts = {})
      : _script(std::move(script)), _facts(std::move(facts)), _event(*platform::wintun::Event::create()) {}

  // Called before each receive with the number of packets handed out so far; an error it
  // answers is the receive's failure.
  std::function<runtime::Error(std::size_t)> beforeReceive;

  runtime::Result<platform::wintun::ReceivedPacket> receivePacket() override {
    std::lock_guard lock(_mu);
    if (beforeReceive) {
      if (runtime::Error err = beforeReceive(_handedOut)) return err;
    }
    if (_script.empty()) return platform::wintun::failure(FailureCode::noMoreItems);
    _out.push_back(std::move(_script.front()));
    _script.pop_front();
    ++_handedOut;
    netstack::PacketOffload facts;
    if (!_facts.empty()) {
      facts = _facts.front();
      _facts.pop_front();
    }
    return platform::wintun::ReceivedPacket{_out.back(), _out.size(), facts};
  }
  platform::wintun::Offloads enableReceiveOffloads(platform::wintun::Offloads wanted) override {
    std::lock_guard lock(_mu);
    _wanted = wanted;
    return wanted;
  }
  platform::wintun::Offloads wanted() const {
    std::lock_guard lock(_mu);
    return _wanted;
  }
  void releaseReceivePacket(const platform::wintun::ReceivedPacket& packet) override {
    std::lock_guard lock(_mu);
    auto& bytes = _out[packet.token - 1];
    std::fill(bytes.begin(), bytes.end(), std::byte{0xEE});
    ++_released;
  }
  platform::wintun::WaitHandle readWaitEvent() const override { return _event->handle(); }
  runtime::Result<platform::wintun::SendPacket> allocateSendPacket(std::size_t) override {
    return platform::wintun::failure(FailureCode::invalidParameter);
  }
  runtime::Error sendPacket(const platform::wintun::SendPacket&) override {
    return platform::wintun::failure(FailureCode::invalidParameter);
  }
  void end() override {}

  std::size_t handedOut() const {
    std::lock_guard lock(_mu);
    return _handedOut;
  }
  std::size_t released() const {
    std::lock_guard lock(_mu);
    return _released;
  }

 private:
  mutable std::mutex _mu;
  std::deque<Bytes> _script;
  std::deque<netstack::PacketOffload> _facts;  // of the script's first packets
  platform::wintun::Offloads _wanted;
  std::deque<Bytes> _out;  // stable addresses for the spans handed out
  std::size_t _handedOut = 0;
  std::size_t _released = 0;
  std::shared_ptr<platform::wintun::Event> _event;
};

// One pump on a thread of its own over a ring, with a stop event and signal.
class RunningPump {
 public:
  RunningPump(platform::wintun::Session& ring, BatchSink sink, PumpLog& log,
              std::chrono::milliseconds wait = kOutboundWait)
      : _stopEvent(*platform::wintun::Event::create()), _stop(runtime::CancelToken::background().withCancel()) {
    start(ring, _stopEvent->handle(), std::move(sink), log, wait);
  }
  RunningPump(platform::wintun::Session& ring, platform::wintun::WaitHandle stopHandle, BatchSink sink, PumpLog& log)
      : _stopEvent(*platform::wintun::Event::create()), _stop(runtime::CancelToken::background().withCancel()) {
    start(ring, stopHandle, std::move(sink), log, kOutboundWait);
  }
  ~RunningPump() { stop(); }

  // Fires the stop signal and the stop event, and waits for the pump's end.
  void stop() {
    _stop.cancel();
    (void)_stopEvent->set();
    if (_thread.joinable()) _thread.join();
  }
  // Whether the pump returned on its own within the time.
  bool endsWithin(std::chrono::milliseconds timeout) {
    return _ended.wait_for(timeout) == std::future_status::ready;
  }

 private:
  void start(platform::wintun::Session& ring, platform::wintun::WaitHandle stopHandle, BatchSink sink, PumpLog& log,
             std::chrono::milliseconds wait) {
    std::promise<void> ended;
    _ended = ended.get_future();
    _thread = std::thread([&ring, stopHandle, token = _stop.token, sink = std::move(sink), &log, wait,
                           ended = std::move(ended)]() mutable {
      pumpOutbound(
          ring, stopHandle, token, sink, [&log](runtime::Error err) { log.addError(std::move(err)); }, wait);
      ended.set_value();
    });
  }

  std::shared_ptr<platform::wintun::Event> _stopEvent;
  runtime::WithCancel _stop;
  std::future<void> _ended;
  std::thread _thread;
};

BatchSink recordingSink(PumpLog& log) {
  return [&log](std::span<const std::byte> batch) {
    log.addBatch(batch);
    return runtime::Error();
  };
}

TEST(PumpOutbound, SeventyWaitingPacketsGiveBatchesOfSixtyFourAndSix) {
  MemoryRing ring;
  std::vector<Bytes> sent;
  for (std::size_t i = 0; i < 70; ++i) {
    sent.push_back(packetNumbered(i, 80 + i));
    ASSERT_TRUE(ring.device->systemSend(sent.back()));
  }
  PumpLog log;
  RunningPump pump(*ring.session, recordingSink(log), log);
  ASSERT_TRUE(log.waitPackets(70));
  pump.stop();
  const auto batches = log.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 64u);
  EXPECT_EQ(batches[1].size(), 6u);
  std::vector<Bytes> got = batches[0];
  got.insert(got.end(), batches[1].begin(), batches[1].end());
  EXPECT_EQ(got, sent);
  EXPECT_TRUE(log.errors().empty());
}

TEST(PumpOutbound, LonePacketIsFlushedAtOnce) {
  MemoryRing ring;
  PumpLog log;
  // A wait far longer than the test: only the ring's event can wake the pump in time.
  RunningPump pump(*ring.session, recordingSink(log), log, 60s);
  std::this_thread::sleep_for(20ms);  // the pump is waiting on the empty ring
  const Bytes packet = packetNumbered(5, 1400);
  const auto sentAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(ring.device->systemSend(packet));
  ASSERT_TRUE(log.waitPackets(1));
  // Woken by the ring's event and flushed when the ring ran dry, not after a full batch.
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, 10s);
  const auto batches = log.batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], std::vector<Bytes>{packet});
}

TEST(PumpOutbound, PacketsOfBadLengthAreSkippedAndReleased) {
  ScriptedRing ring({packetNumbered(1, 20), Bytes(), packetNumbered(2, 65535), Bytes(65536), packetNumbered(3, 1)});
  PumpLog log;
  RunningPump pump(ring, recordingSink(log), log);
  ASSERT_TRUE(log.waitPackets(3));
  pump.stop();
  const auto batches = log.batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], (std::vector<Bytes>{packetNumbered(1, 20), packetNumbered(2, 65535), packetNumbered(3, 1)}));
  EXPECT_EQ(ring.handedOut(), 5u);
  EXPECT_EQ(ring.released(), 5u);
}

Bytes bytesOf(const netstack::PacketBuffer& p) { return {p.bytes().begin(), p.bytes().end()}; }

// Leaves the transport checksum of an IPv4 packet open, as the TUN device hands it up.
netstack::PacketOffload leaveOpen(netstack::PacketBuffer& p, netstack::GsoType gso, std::uint16_t gsoSize) {
  const std::uint8_t protocol = p.view().u8(9);
  const std::size_t field = protocol == netstack::kProtocolTcp ? 16 : 6;
  netstack::store16(p.bytes(), 20 + field,
                    netstack::pseudoHeaderChecksum(netstack::testing::ip("10.0.0.2"), netstack::testing::ip("203.0.113.9"),
                                                   protocol, static_cast<std::uint32_t>(p.size() - 20))
                        .sum());
  return {gso, gsoSize, true, 20, static_cast<std::uint16_t>(field)};
}

// The pump asks the device for large TCP segments and open checksums and hands them on
// with their facts, untouched (no pass over the bytes): a large TCP segment whole with its
// checksum open, a UDP large segment whole; a plain packet stays plain. Only what a record
// cannot carry is cut, its pieces with whole checksums.
TEST(PumpOutbound, LargeSegmentsReachTheBatchWholeWithTheirFacts) {
  using netstack::GsoType;
  const auto app = netstack::testing::ip("10.0.0.2"), far = netstack::testing::ip("203.0.113.9");
  auto tcp = netstack::testing::tcpSegment(app, far, 1, netstack::testing::pattern(30000));
  const auto tcpFacts = leaveOpen(tcp, GsoType::tcpV4, 1448);
  auto udp = netstack::testing::udpPacket(app, 5000, far, 53, netstack::testing::pattern(1500));
  const auto udpFacts = leaveOpen(udp, GsoType::udp, 500);
  const Bytes plain = bytesOf(netstack::testing::udpPacket(app, 5000, far, 53, netstack::testing::pattern(10)));
  ScriptedRing ring({bytesOf(tcp), bytesOf(udp), plain}, {tcpFacts, udpFacts});
  PumpLog log;
  RunningPump pump(ring, recordingSink(log), log);
  ASSERT_TRUE(log.waitPackets(3));
  pump.stop();
  EXPECT_EQ(ring.wanted(), (platform::wintun::Offloads{.checksum = true, .tcpSegmentation = true}));
  std::vector<Bytes> records;
  for (const auto& batch : log.batches()) records.insert(records.end(), batch.begin(), batch.end());
  EXPECT_EQ(records, (std::vector<Bytes>{bytesOf(tcp), bytesOf(udp), plain}));
  EXPECT_EQ(log.facts(), (std::vector<netstack::PacketOffload>{tcpFacts, udpFacts, {}}));
  EXPECT_EQ(ring.released(), 3u);
}

// Towards a sink of packet buffers each packet arrives in a buffer of its own, with its
// facts, in order and in batches of at most 64: the sink keeps them, and they hold the
// packets' bytes after the ring reused its room.
TEST(PumpOutbound, PacketSinkKeepsThePacketsInBuffersOfTheirOwn) {
  using netstack::GsoType;
  const auto app = netstack::testing::ip("10.0.0.2"), far = netstack::testing::ip("203.0.113.9");
  auto tcp = netstack::testing::tcpSegment(app, far, 1, netstack::testing::pattern(30000));
  const auto tcpFacts = leaveOpen(tcp, GsoType::tcpV4, 1448);
  std::deque<Bytes> script{bytesOf(tcp)};
  for (std::size_t i = 0; i < 65; ++i) script.push_back(packetNumbered(i, 80 + i));
  const std::vector<Bytes> sent(script.begin(), script.end());
  ScriptedRing ring(script, {tcpFacts});
  auto stopEvent = *platform::wintun::Event::create();
  auto stop = runtime::CancelToken::background().withCancel();
  std::mutex mu;
  std::vector<std::size_t> batchSizes;
  std::vector<netstack::PacketBuffer> kept;
  std::thread pumping([&] {
    pumpOutbound(ring, stopEvent->handle(), stop.token, PacketSink([&](std::vector<netstack::PacketBuffer> batch) {
                   std::lock_guard lock(mu);
                   batchSizes.push_back(batch.size());
                   for (auto& p : batch) kept.push_back(std::move(p));
                   if (kept.size() == sent.size()) stop.cancel();
                   return runtime::Error();
                 }),
                 {});
  });
  pumping.join();
  EXPECT_EQ(batchSizes, (std::vector<std::size_t>{64, 2}));
  ASSERT_EQ(kept.size(), sent.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(bytesOf(kept[i]), sent[i]) << i;
  EXPECT_EQ(kept[0].offload(), tcpFacts);
  EXPECT_TRUE(kept[1].offload().plain());
  EXPECT_EQ(ring.released(), sent.size());
}

TEST(PumpOutbound, BatchWithoutCurrentTunnelIsDroppedUnrecorded) {
  MemoryRing ring;
  PumpLog log;
  std::atomic<int> calls{0};
  RunningPump pump(
      *ring.session,
      [&](std::span<const std::byte> batch) -> runtime::Error {
        if (calls.fetch_add(1) == 0) return NoCurrentTunnel();
        log.addBatch(batch);
        return {};
      },
      log);
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  while (calls.load() == 0) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(2)));
  ASSERT_TRUE(log.waitPackets(1));
  pump.stop();
  EXPECT_EQ(log.batches(), (std::vector<std::vector<Bytes>>{{packetNumbered(2)}}));
  EXPECT_TRUE(log.errors().empty());
}

TEST(PumpOutbound, EmptySinkDropsBatches) {
  MemoryRing ring;
  PumpLog log;
  RunningPump pump(*ring.session, BatchSink(), log);
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  std::this_thread::sleep_for(50ms);
  pump.stop();
  EXPECT_TRUE(log.errors().empty());
  EXPECT_TRUE(ring.session->receivePacket().error());  // the packet was taken from the ring
}

TEST(PumpOutbound, FailedFlushIsRecordedAndThePumpGoesOn) {
  MemoryRing ring;
  PumpLog log;
  std::atomic<int> calls{0};
  RunningPump pump(
      *ring.session,
      [&](std::span<const std::byte> batch) -> runtime::Error {
        if (calls.fetch_add(1) == 0) return runtime::Error::make(runtime::ErrorKind::other, "DRAXO malformed packet batch");
        log.addBatch(batch);
        return {};
      },
      log);
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  ASSERT_TRUE(log.waitErrors(1));
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(2)));
  ASSERT_TRUE(log.waitPackets(1));
  EXPECT_FALSE(pump.endsWithin(0ms));
  pump.stop();
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0].message(), "DRAXO malformed packet batch");
}

TEST(PumpOutbound, ReceiveErrorIsRecordedAndThePumpEnds) {
  MemoryRing ring;
  ring.library.failNext(MemoryAdapterLibrary::Operation::receive, platform::wintun::failure(FailureCode::generalFailure));
  PumpLog log;
  RunningPump pump(*ring.session, recordingSink(log), log);
  ASSERT_TRUE(pump.endsWithin(5s));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(platform::wintun::isFailure(log.errors()[0], FailureCode::generalFailure));
  EXPECT_EQ(log.errors()[0].message(), "A device attached to the system is not functioning.");
}

TEST(PumpOutbound, FailedWaitIsRecordedAndThePumpEnds) {
  MemoryRing ring;
  PumpLog log;
  RunningPump pump(*ring.session, platform::wintun::WaitHandle{-1}, recordingSink(log), log);
  ASSERT_TRUE(pump.endsWithin(5s));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0].message(), "draxo: wait for packet: The handle is invalid.");
  EXPECT_TRUE(platform::wintun::isFailure(log.errors()[0], FailureCode::invalidHandle));
}

TEST(PumpOutbound, StopEventWakesAWaitingPumpAtOnce) {
  MemoryRing ring;
  PumpLog log;
  RunningPump pump(*ring.session, recordingSink(log), log, 60s);
  std::this_thread::sleep_for(20ms);
  const auto before = std::chrono::steady_clock::now();
  pump.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_TRUE(log.errors().empty());
}

TEST(PumpOutbound, StopSignalAloneEndsThePumpWithinOneWait) {
  MemoryRing ring;
  PumpLog log;
  auto stopEvent = *platform::wintun::Event::create();
  auto [token, cancel] = runtime::CancelToken::background().withCancel();
  std::thread thread([&, token = token] {
    pumpOutbound(*ring.session, stopEvent->handle(), token, recordingSink(log), {});
  });
  std::this_thread::sleep_for(20ms);
  const auto before = std::chrono::steady_clock::now();
  cancel();
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(PumpOutbound, AlreadyStoppedPumpReceivesNothing) {
  MemoryRing ring;
  ASSERT_TRUE(ring.device->systemSend(packetNumbered(1)));
  PumpLog log;
  auto stopEvent = *platform::wintun::Event::create();
  auto [token, cancel] = runtime::CancelToken::background().withCancel();
  cancel();
  pumpOutbound(*ring.session, stopEvent->handle(), token, recordingSink(log), {});
  EXPECT_TRUE(log.batches().empty());
  EXPECT_TRUE(ring.session->receivePacket());  // still waiting in the ring
}

// Packets taken from the ring have left it: when the stop signal fires, or a receive
// fails, while a batch is being gathered, what was taken still reaches the sink, in order,
// before the pump returns (a tunnel that moves hands the connection requests among them on).
enum class ReadEnd { stopSignal, failedReceive };

class PumpOutboundEnd : public ::testing::TestWithParam<ReadEnd> {};

TEST_P(PumpOutboundEnd, WhatWasTakenReachesTheSinkBeforeThePumpReturns) {
  const ReadEnd end = GetParam();
  ScriptedRing ring({packetNumbered(1), packetNumbered(2), packetNumbered(3)});
  auto stopEvent = *platform::wintun::Event::create();
  auto [token, cancel] = runtime::CancelToken::background().withCancel();
  ring.beforeReceive = [end, cancel = cancel](std::size_t handedOut) -> runtime::Error {
    if (handedOut != 2) return {};
    if (end == ReadEnd::failedReceive) return platform::wintun::failure(FailureCode::generalFailure);
    cancel();  // the receive under way still hands its packet out
    return {};
  };
  PumpLog log;
  pumpOutbound(ring, stopEvent->handle(), token, recordingSink(log),
               [&log](runtime::Error err) { log.addError(std::move(err)); });

  std::vector<Bytes> delivered;
  for (const auto& batch : log.batches()) delivered.insert(delivered.end(), batch.begin(), batch.end());
  if (end == ReadEnd::stopSignal) {
    EXPECT_EQ(delivered, (std::vector<Bytes>{packetNumbered(1), packetNumbered(2), packetNumbered(3)}));
    EXPECT_TRUE(log.errors().empty());
  } else {
    EXPECT_EQ(delivered, (std::vector<Bytes>{packetNumbered(1), packetNumbered(2)}));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(platform::wintun::isFailure(log.errors()[0], FailureCode::generalFailure));
  }
  EXPECT_EQ(ring.released(), ring.handedOut());
}

INSTANTIATE_TEST_SUITE_P(Cases, PumpOutboundEnd, ::testing::Values(ReadEnd::stopSignal, ReadEnd::failedReceive),
                         [](const ::testing::TestParamInfo<ReadEnd>& info) -> std::string {
                           return info.param == ReadEnd::stopSignal ? "stopSignal" : "failedReceive";
                         });

}  // namespace
}  // namespace korvel::core::pump
