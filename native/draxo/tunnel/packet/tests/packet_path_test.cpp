#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/runtime/pipe.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using testing::batchOf;
using testing::bytesOf;
using testing::bytesOfPacket;
using testing::ip;
using testing::TunnelFixture;

std::vector<std::byte> udpTo(std::string_view destination, std::uint16_t port, std::string_view source = "10.77.0.2") {
  return bytesOfPacket(netstack::testing::udpPacket(ip(source), 40000, ip(destination), port, bytesOf("query")));
}

std::vector<std::byte> synTo(std::string_view destination, std::uint16_t sourcePort = 40000) {
  return bytesOfPacket(
      netstack::testing::tcpSegment(ip("10.77.0.2"), ip(destination), 5000, {}, 0x02 /* SYN */, sourcePort));
}

using Dials = std::vector<std::pair<std::string, std::string>>;

TEST(TunnelPacketPath, EmptyBatchDeliversNothingAndSucceeds) {
  TunnelFixture f;
  EXPECT_FALSE(f.inject({}));
  EXPECT_TRUE(f.dialer->dials().empty());
}

TEST(TunnelPacketPath, PacketsReachTheStackAndFlowsAreDialledByDestinationText) {
  TunnelFixture f;
  EXPECT_FALSE(f.inject({udpTo("203.0.113.9", 53), udpTo("2001:db8::1", 443, "fd77::2")}));
  EXPECT_EQ(f.dialer->dials(), (Dials{{"udp", "203.0.113.9:53"}, {"udp", "[2001:db8::1]:443"}}));
}

struct MalformedCase {
  const char* name;
  std::function<void(std::vector<std::byte>&)> spoil;
};

class TunnelMalformedBatch : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(TunnelMalformedBatch, DeliversThePacketsBeforeTheFaultAndReportsIt) {
  TunnelFixture f;
  auto batch = batchOf({udpTo("203.0.113.9", 53)});
  GetParam().spoil(batch);
  auto err = f.tunnel->WritePacketBatch(batch);
  f.clock.runUntilIdle();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "DRAXO malformed packet batch");
  EXPECT_EQ(f.dialer->dials(), (Dials{{"udp", "203.0.113.9:53"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TunnelMalformedBatch,
    ::testing::Values(
        MalformedCase{"ZeroLengthSecondRecord",
                      [](std::vector<std::byte>& b) {
                        b.push_back(std::byte{0});
                        b.push_back(std::byte{0});
                        auto more = udpTo("203.0.113.10", 53);
                        b.insert(b.end(), more.begin(), more.end());
                      }},
        MalformedCase{"StrayTrailingByte", [](std::vector<std::byte>& b) { b.push_back(std::byte{0x45}); }},
        MalformedCase{"LastRecordCutShort",
                      [](std::vector<std::byte>& b) {
                        auto more = batchOf({udpTo("203.0.113.10", 53)});
                        more.resize(more.size() - 5);
                        b.insert(b.end(), more.begin(), more.end());
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TunnelPacketPath, BadSinglePacketsAreDroppedAndTheBatchSucceeds) {
  TunnelFixture f;
  std::vector<std::byte> tooShort(19, std::byte{0x45});
  std::vector<std::byte> version5(20, std::byte{0x55});
  std::vector<std::byte> shortV6(39, std::byte{0x60});
  EXPECT_FALSE(f.inject({tooShort, version5, shortV6, udpTo("203.0.113.9", 53)}));
  EXPECT_EQ(f.dialer->dials(), (Dials{{"udp", "203.0.113.9:53"}}));
}

netstack::PacketBuffer bufferOf(const std::vector<std::byte>& bytes, const netstack::PacketOffload& facts = {}) {
  auto p = netstack::PacketBuffer::copyOf(bytes);
  p.setOffload(facts);
  return p;
}

// The pump's packet buffers go in as a batch would: bad ones dropped, the others in order;
// nothing goes in after Stop.
TEST(TunnelPacketPath, PacketListDropsBadPacketsAndKeepsTheOthersInOrder) {
  TunnelFixture f;
  std::vector<netstack::PacketBuffer> list;
  list.push_back(bufferOf(std::vector<std::byte>(19, std::byte{0x45})));
  list.push_back(bufferOf(udpTo("203.0.113.9", 53)));
  list.push_back(bufferOf(std::vector<std::byte>(20, std::byte{0x55})));
  list.push_back(bufferOf(udpTo("203.0.113.10", 53)));
  list.push_back(bufferOf(std::vector<std::byte>(39, std::byte{0x60})));
  EXPECT_FALSE(f.tunnel->WritePacketList(std::move(list)));
  f.clock.runUntilIdle();
  EXPECT_EQ(f.dialer->dials(), (Dials{{"udp", "203.0.113.9:53"}, {"udp", "203.0.113.10:53"}}));
  EXPECT_FALSE(f.tunnel->WritePacketList({}));

  f.tunnel->Stop();
  std::vector<netstack::PacketBuffer> late;
  late.push_back(bufferOf(udpTo("203.0.113.11", 53)));
  auto err = f.tunnel->WritePacketList(std::move(late));
  f.clock.runUntilIdle();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "DRAXO disconnected");
  EXPECT_EQ(f.dialer->dials().size(), 2u);
}

TEST(TunnelPacketPath, RefusedTcpDialIsAnsweredWithAResetInAFramedBatch) {
  TunnelFixture f;
  EXPECT_FALSE(f.inject({synTo("198.51.100.7")}));
  EXPECT_EQ(f.dialer->dials(), (Dials{{"tcp", "198.51.100.7:443"}}));
  const auto packets = f.writer.packets();
  ASSERT_EQ(packets.size(), 1u);
  const auto& p = packets[0];
  ASSERT_GE(p.size(), 40u);
  EXPECT_EQ(static_cast<unsigned>(p[9]), netstack::kProtocolTcp);
  EXPECT_TRUE(static_cast<unsigned>(p[20 + 13]) & 0x04) << "RST flag";
  EXPECT_EQ(f.tunnel->failedDials().failed(), 1);
  EXPECT_EQ(f.tunnel->slots().live(), 0);
  EXPECT_EQ(f.tunnel->pressure(2, "p1"),
            "flows=0 waiting=0 refused=0 dial_failed=1 link_dropped=0 carriers=2 pool=p1");
}

// A large TCP segment from the adapter with its checksum left open, as an offloading device
// hands it up. Its facts travel with it into the stack: it is taken (here answered with a
// reset, as it belongs to no connection), never dropped as corrupt; with a writer that
// takes offloads the link runs with them and the stack gets the segment whole, without
// them the link cuts it first.
class TunnelLargeSegment : public ::testing::TestWithParam<bool> {};

TEST_P(TunnelLargeSegment, OpenChecksumIsTakenAndTheSegmentWholeWhereTheWriterOffloads) {
  const bool offloads = GetParam();
  TunnelFixture f({}, offloads);
  EXPECT_EQ(f.tunnel->offloadCounts().on, offloads);
  const auto app = ip("10.77.0.2"), far = ip("198.51.100.7");
  auto segment = netstack::testing::tcpSegment(app, far, 7000, netstack::testing::pattern(20000));
  netstack::store16(segment.bytes(), 20 + 16,
                    netstack::pseudoHeaderChecksum(app, far, netstack::kProtocolTcp,
                                                   static_cast<std::uint32_t>(segment.size() - 20))
                        .sum());
  std::vector<std::byte> batch;
  ASSERT_TRUE(pump::AppendRecord(batch, segment.bytes(), {netstack::GsoType::tcpV4, 1400, true, 20, 16}));
  EXPECT_FALSE(f.tunnel->WritePacketBatch(batch));
  f.clock.runUntilIdle();

  EXPECT_EQ(f.tunnel->offloadCounts().largeInbound, offloads ? 1u : 0u);
  const auto packets = f.writer.packets();
  ASSERT_FALSE(packets.empty()) << "the segment was dropped";
  EXPECT_TRUE(static_cast<unsigned>(packets[0][20 + 13]) & 0x04) << "RST flag";
}

// The same segment as a packet buffer from the pump, its facts on the buffer.
TEST_P(TunnelLargeSegment, OpenChecksumOfAPacketBufferIsTakenTheSameWay) {
  const bool offloads = GetParam();
  TunnelFixture f({}, offloads);
  const auto app = ip("10.77.0.2"), far = ip("198.51.100.7");
  auto segment = netstack::testing::tcpSegment(app, far, 7000, netstack::testing::pattern(20000));
  netstack::store16(segment.bytes(), 20 + 16,
                    netstack::pseudoHeaderChecksum(app, far, netstack::kProtocolTcp,
                                                   static_cast<std::uint32_t>(segment.size() - 20))
                        .sum());
  segment.setOffload({netstack::GsoType::tcpV4, 1400, true, 20, 16});
  std::vector<netstack::PacketBuffer> list;
  list.push_back(std::move(segment));
  EXPECT_FALSE(f.tunnel->WritePacketList(std::move(list)));
  f.clock.runUntilIdle();

  EXPECT_EQ(f.tunnel->offloadCounts().largeInbound, offloads ? 1u : 0u);
  const auto packets = f.writer.packets();
  ASSERT_FALSE(packets.empty()) << "the segment was dropped";
  EXPECT_TRUE(static_cast<unsigned>(packets[0][20 + 13]) & 0x04) << "RST flag";
}

INSTANTIATE_TEST_SUITE_P(Writers, TunnelLargeSegment, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Offloading" : "Plain"); });

TEST(TunnelPacketPath, PressureIsEmptyWhileNothingWentWrong) {
  TunnelFixture f;
  EXPECT_EQ(f.tunnel->pressure(3, "pool status"), "");
}

TEST(TunnelPacketPath, FailedAdapterWriteStopsTheTunnel) {
  TunnelFixture f;
  f.writer.failWith(runtime::Error::make(runtime::ErrorKind::closed, "ring gone"));
  EXPECT_FALSE(f.inject({synTo("198.51.100.7")}));
  EXPECT_EQ(f.writer.batches().size(), 1u);
  EXPECT_FALSE(f.tunnel->alive());
  EXPECT_EQ(f.tunnel->LastError(), "DRAXO_NATIVE_PACKET_WRITE");
  EXPECT_EQ(f.tunnel->diagnostics().packetWriteFailed.load(), 1u);
  EXPECT_EQ(f.carrierClosed, 1);
  auto err = f.tunnel->WritePacketBatch(batchOf({udpTo("203.0.113.9", 53)}));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "DRAXO disconnected");
  EXPECT_TRUE(f.tunnel->budget().closed());
  EXPECT_EQ(f.tunnel->budget().used(), 0u);
}

TEST(TunnelPacketPath, StopRunsOnceAndLaterConnectionsAreRefused) {
  TunnelFixture f;
  EXPECT_EQ(f.tunnel->budget().used(), 8388608u);
  f.tunnel->Stop();
  f.tunnel->Stop();
  EXPECT_EQ(f.carrierClosed, 1);
  EXPECT_EQ(f.tunnel->budget().used(), 0u);
  EXPECT_EQ(f.tunnel->LastError(), "");
  auto ends = runtime::makePipe(f.rt);
  std::shared_ptr<runtime::Conn> a = ends.first;
  EXPECT_FALSE(f.tunnel->track(a));
  auto r = runtime::testing::start(f.rt, a->write(bytesOf("x")));
  f.clock.runUntilIdle();
  ASSERT_TRUE(r.value());
  EXPECT_TRUE(r.value()->error) << "track after Stop closes the connection";
  EXPECT_EQ(f.tunnel->trackedConnections(), 0u);
}

TEST(TunnelConstruction, RefusesWithoutAFlowDialer) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  testing::RecordingWriter writer;
  auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), nullptr, writer, {});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "DRAXO missing packet transport");
}

TEST(TunnelConstruction, RefusesWhenTheBudgetCannotHoldTheQueueReserve) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  testing::RecordingWriter writer;
  TunnelSettings settings;
  settings.adapterBudgetLimit = settings.adapterFixedReserve - 1;
  auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), std::make_shared<testing::ScriptedDialer>(), writer, {},
                                settings);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "DRAXO adapter budget below fixed queue allowance");
  clock.runUntilIdle();
}

}  // namespace
}  // namespace korvel::core::tunnel

namespace korvel::core::tunnel {
namespace {

TEST(TunnelOutput, BatchesHoldAtMost32PacketsAndLoseNone) {
  testing::TunnelFixture f;
  // Forty connection requests refused at once: forty resets leave together.
  std::vector<std::vector<std::byte>> syns;
  for (std::uint16_t port = 41000; port < 41040; ++port) {
    syns.push_back(testing::bytesOfPacket(netstack::testing::tcpSegment(
        testing::ip("10.77.0.2"), testing::ip("198.51.100.7"), 5000, {}, 0x02, port)));
  }
  EXPECT_FALSE(f.inject(syns));
  std::size_t total = 0;
  std::size_t largest = 0;
  for (const auto& batch : f.writer.batches()) {
    std::size_t records = 0;
    EXPECT_EQ(pump::ForEachRecord(batch, [&](std::span<const std::byte>) { return ++records, true; }),
              pump::BatchWalk::consumed);
    EXPECT_LE(batch.size(), 48064u);
    total += records;
    largest = std::max(largest, records);
  }
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(largest, 32u) << "the queued resets should fill a whole batch";
  EXPECT_GE(f.writer.batches().size(), 2u);
}

}  // namespace
}  // namespace korvel::core::tunnel
