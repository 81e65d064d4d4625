#include "lib/netstack/stack/stack.h"

#include "lib/crypto/random_source.h"
#include "lib/netstack/icmp/icmp_messages.h"
#include "lib/netstack/ipv4/ipv4_layer.h"
#include "lib/netstack/ipv6/ipv6_layer.h"
#include "lib/netstack/stack/stack_timer.h"
#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace korvel::netstack {
namespace {

using namespace std::chrono_literals;
using testing::ip;
using testing::pattern;
using testing::StackFixture;

// A transport that records what reaches it.
class RecordingTransport final : public TransportProtocol {
 public:
  explicit RecordingTransport(std::uint8_t number) : _number(number) {}
  std::uint8_t protocolNumber() const override { return _number; }
  DeliveryVerdict deliver(NetworkPacket& packet) override {
    delivered.push_back({packet.source, packet.destination, packet.transport().size()});
    return verdict;
  }
  void deliverControl(const ControlMessage& message) override { controls.push_back(message); }
  void shutdown() override { ++shutdowns; }

  struct Seen {
    IpAddress source;
    IpAddress destination;
    std::size_t size;
  };
  std::vector<Seen> delivered;
  std::vector<ControlMessage> controls;
  DeliveryVerdict verdict = DeliveryVerdict::delivered;
  int shutdowns = 0;

 private:
  std::uint8_t _number;
};

struct TransportHolder {
  std::shared_ptr<RecordingTransport> tcp;
};

// The holder is a base constructed before the stack, so the factory's pointer survives.
struct RecordingFixture : TransportHolder, StackFixture {
  static Stack::Options options(std::shared_ptr<RecordingTransport>& out) {
    Stack::Options o;
    o.transports.push_back([&out](Stack&) {
      out = std::make_shared<RecordingTransport>(kProtocolTcp);
      return out;
    });
    o.transports.push_back(UdpProtocol::factory());
    return o;
  }
  RecordingFixture() : TransportHolder(), StackFixture(options(tcp)) {}
};

std::optional<NetworkPacket> parseOut(const PacketBuffer& packet) {
  StackCounters counters;
  Ipv4Layer v4({}, counters);
  Ipv6Layer v6({}, counters);
  const time::MonoTime now{};
  return (packet.view().u8(0) >> 4) == 4 ? v4.receive(packet.clone(), now) : v6.receive(packet.clone(), now);
}

TEST(Stack, AcceptsAnyDestinationAndDispatchesByProtocol) {
  RecordingFixture f;
  for (const char* destination : {"203.0.113.9", "8.8.8.8", "10.9.8.7", "2001:db8::77"}) {
    const auto source = ip(destination).isV4() ? ip("10.0.0.2") : ip("fd00::2");
    f.inject(testing::ipPacket(source, ip(destination), kProtocolTcp, pattern(20)));
  }
  ASSERT_EQ(f.tcp->delivered.size(), 4u);
  EXPECT_EQ(f.tcp->delivered[1].destination, ip("8.8.8.8"));
  EXPECT_EQ(f.tcp->delivered[3].source, ip("fd00::2"));
  EXPECT_EQ(f.stack->counters().ip.packetsDelivered.value(), 4u);
}

TEST(Stack, NeverAnswersEchoItselfButOffersItToTheHook) {
  StackFixture f;
  f.inject(testing::echoRequest(ip("10.0.0.2"), ip("203.0.113.9"), 1, 1));
  f.inject(testing::echoRequest(ip("fd00::2"), ip("2001:db8::1"), 1, 1));
  EXPECT_TRUE(f.sent().empty());
  EXPECT_EQ(f.stack->counters().icmp.echoRequestsIgnored.value(), 2u);

  std::vector<IpAddress> hooked;
  f.stack->setIcmpHook([&](const NetworkPacket& packet) {
    hooked.push_back(packet.destination);
    return packet.destination.isV4();
  });
  f.inject(testing::echoRequest(ip("10.0.0.2"), ip("198.51.100.1"), 2, 1));
  f.inject(testing::echoRequest(ip("fd00::2"), ip("2001:db8::2"), 2, 1));
  EXPECT_EQ(hooked, (std::vector{ip("198.51.100.1"), ip("2001:db8::2")}));
  EXPECT_EQ(f.stack->counters().icmp.hookConsumed.value(), 1u);
  EXPECT_EQ(f.stack->counters().icmp.echoRequestsIgnored.value(), 3u);
  EXPECT_TRUE(f.sent().empty());
}

TEST(Stack, OffersEchoRequestsToTheHookBeforeCheckingTheirChecksum) {
  // An echo request with a wrong ICMP checksum still reaches the hook, which may relay it;
  // one the hook declines is dropped as malformed.
  for (bool consume : {true, false}) {
    SCOPED_TRACE(consume ? "hook consumes" : "hook declines");
    StackFixture f;
    std::vector<IpAddress> hooked;
    f.stack->setIcmpHook([&](const NetworkPacket& packet) {
      hooked.push_back(packet.destination);
      return consume;
    });
    for (const auto& [source, destination] : {std::pair{ip("10.0.0.2"), ip("203.0.113.9")},
                                              std::pair{ip("fd00::2"), ip("2001:db8::9")}}) {
      auto packet = testing::echoRequest(source, destination, 3, 1);
      const std::size_t header = source.isV4() ? kIpv4MinHeader : kIpv6Header;
      auto bytes = packet.bytes();
      store16(bytes, header + 2, static_cast<std::uint16_t>(ByteView(bytes).u16(header + 2) ^ 0x5a5a));
      f.inject(std::move(packet));
    }
    EXPECT_EQ(hooked, (std::vector{ip("203.0.113.9"), ip("2001:db8::9")}));
    EXPECT_EQ(f.stack->counters().icmp.hookConsumed.value(), consume ? 2u : 0u);
    EXPECT_EQ(f.stack->counters().ip.malformed.value(), consume ? 0u : 2u);
    EXPECT_EQ(f.stack->counters().icmp.echoRequestsIgnored.value(), 0u);
    EXPECT_TRUE(f.sent().empty());
  }
}

TEST(Stack, AnswersAnUnknownProtocolWithProtocolUnreachable) {
  StackFixture f;
  f.inject(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), 132 /* SCTP */, pattern(16)));
  auto out = f.sent();
  ASSERT_EQ(out.size(), 1u);
  auto error = parseOut(out[0]);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->source, ip("203.0.113.9"));  // from the impersonated host
  EXPECT_EQ(error->destination, ip("10.0.0.2"));
  EXPECT_EQ(error->transportView().u8(0), kIcmpV4DestinationUnreachable);
  EXPECT_EQ(error->transportView().u8(1), 2);
  EXPECT_TRUE(icmpChecksumValid(*error));
}

TEST(Stack, DeliversIcmpErrorsToTheQuotedTransport) {
  RecordingFixture f;
  // The application's host says our datagram to it was refused (port unreachable), and that
  // a segment was too big.
  auto quoted = testing::ipPacket(ip("203.0.113.9"), ip("10.0.0.2"), kProtocolTcp, pattern(20));
  for (auto [type, code] : {std::pair{3, 3}, std::pair{3, 4}}) {
    std::vector<std::byte> message(8);
    store8(message, 0, static_cast<std::uint8_t>(type));
    store8(message, 1, static_cast<std::uint8_t>(code));
    store16(message, 6, 1400);
    message.insert(message.end(), quoted.bytes().begin(), quoted.bytes().end());
    store16(message, 2, internetChecksum(message));
    f.inject(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolIcmpV4, message));
  }
  ASSERT_EQ(f.tcp->controls.size(), 2u);
  EXPECT_EQ(f.tcp->controls[0].kind, ControlMessage::Kind::portUnreachable);
  EXPECT_EQ(f.tcp->controls[0].source, ip("203.0.113.9"));
  EXPECT_EQ(f.tcp->controls[0].destination, ip("10.0.0.2"));
  EXPECT_GE(f.tcp->controls[0].transportHeader.size(), 8u);
  EXPECT_EQ(f.tcp->controls[1].kind, ControlMessage::Kind::packetTooBig);
  EXPECT_EQ(f.tcp->controls[1].mtu, 1400u);

  // ICMPv6 packet too big, checksummed over the pseudo-header; a bad checksum is ignored.
  auto quoted6 = testing::ipPacket(ip("2001:db8::9"), ip("fd00::2"), kProtocolTcp, pattern(20));
  for (bool corrupt : {true, false}) {
    std::vector<std::byte> message(8);
    store8(message, 0, kIcmpV6PacketTooBig);
    store32(message, 4, 1280);
    message.insert(message.end(), quoted6.bytes().begin(), quoted6.bytes().end());
    store16(message, 2, transportChecksum(ip("fd00::2"), ip("2001:db8::9"), kProtocolIcmpV6, message));
    if (corrupt) message[3] ^= std::byte{1};
    f.inject(testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), kProtocolIcmpV6, message));
  }
  ASSERT_EQ(f.tcp->controls.size(), 3u);
  EXPECT_EQ(f.tcp->controls[2].kind, ControlMessage::Kind::packetTooBig);
  EXPECT_EQ(f.tcp->controls[2].mtu, 1280u);
  EXPECT_EQ(f.tcp->controls[2].source, ip("2001:db8::9"));
}

TEST(Stack, SendsFragmentedDatagramsNoLargerThanTheMtu) {
  StackFixture f;
  bool done = false;
  f.stack->post([&] {
    OutboundTransport datagram;
    datagram.source = ip("203.0.113.9");
    datagram.destination = ip("10.0.0.2");
    datagram.protocol = kProtocolUdp;
    datagram.payload = buildUdpDatagram(datagram.source, 53, datagram.destination, 5353, pattern(65507));
    EXPECT_FALSE(f.stack->sendTransport(std::move(datagram)));
    // A source the stack cannot answer from is refused.
    OutboundTransport bad;
    bad.source = ip("224.0.0.1");
    bad.destination = ip("10.0.0.2");
    bad.payload = PacketBuffer::copyOf(pattern(8));
    EXPECT_TRUE(is(f.stack->sendTransport(std::move(bad)), runtime::ErrorKind::invalidArgument));
    done = true;
  });
  auto out = f.sent();
  ASSERT_TRUE(done);
  ASSERT_EQ(out.size(), 45u);
  for (const auto& packet : out) EXPECT_LE(packet.size(), 1500u);
  EXPECT_EQ(f.stack->counters().ip.fragmentsSent.value(), 45u);
}

TEST(Stack, ExpiresIncompleteDatagramsOnVirtualTime) {
  Stack::Options options;
  options.reassembly.timeout = 30s;
  StackFixture f(options);
  StackCounters scratch;
  Ipv4Layer sender({}, scratch);
  OutboundTransport datagram;
  datagram.source = ip("10.0.0.2");
  datagram.destination = ip("203.0.113.9");
  datagram.protocol = kProtocolUdp;
  datagram.payload = PacketBuffer::copyOf(pattern(3000));
  auto fragments = sender.send(std::move(datagram), 1500, 11);
  ASSERT_TRUE(fragments);
  f.inject(std::move((*fragments)[0]));
  EXPECT_EQ(f.stack->memory().used(), 1480u);  // the held fragment data is accounted
  f.clock.advance(29s);
  EXPECT_EQ(f.stack->counters().ip.reassemblyTimeouts.value(), 0u);
  f.clock.advance(1s);
  EXPECT_EQ(f.stack->counters().ip.reassemblyTimeouts.value(), 1u);
  EXPECT_EQ(f.stack->memory().used(), 0u);
  // The rest of the datagram now completes nothing.
  f.inject(std::move((*fragments)[1]));
  f.inject(std::move((*fragments)[2]));
  EXPECT_EQ(f.stack->counters().ip.reassembled.value(), 0u);
}

// A source that numbers its bytes and counts how often it is asked.
class CountingRandom final : public crypto::RandomSource {
 public:
  void fill(crypto::MutableByteView out) override {
    ++fills;
    for (auto& b : out) b = static_cast<std::uint8_t>(next++);
  }
  int fills = 0;
  unsigned next = 0;
};

TEST(Stack, RandomValuesComeFromTheSourceInOrderAFewHundredBytesAtATime) {
  CountingRandom random;
  Stack::Options options;
  options.random = &random;
  StackFixture f(options);
  const int before = random.fills;  // the stack's own draws when it was made
  std::vector<std::uint32_t> values;
  for (int i = 0; i < 1000; ++i) values.push_back(f.stack->random32());
  // 4,000 bytes: one draw from the source serves 64 values.
  EXPECT_LE(random.fills - before, 4000 / 256 + 1);
  // Every value is the next four bytes the source gave, none skipped and none used twice.
  const auto first = static_cast<std::uint8_t>(values[0] >> 24);
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (unsigned k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<std::uint8_t>(values[i] >> (24 - 8 * k)), static_cast<std::uint8_t>(first + 4 * i + k))
          << "value " << i << " byte " << k;
    }
  }
}

TEST(Stack, EnforcedInboundMtuAnswersFragmentationNeeded) {
  Stack::Options options;
  options.enforceInboundMtu = true;
  StackFixture f(options, ChannelLink::Options{4096, 1280, true});
  auto big = testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolUdp, pattern(1400));
  auto bytes = big.bytes();
  store16(bytes, 6, 0x4000);  // DF
  store16(bytes, 10, 0);
  store16(bytes, 10, internetChecksum(bytes.first(20)));
  f.inject(std::move(big));
  f.inject(testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), kProtocolUdp, pattern(1400)));
  auto out = f.sent();
  ASSERT_EQ(out.size(), 2u);
  auto v4 = parseOut(out[0]);
  auto v6 = parseOut(out[1]);
  ASSERT_TRUE(v4 && v6);
  EXPECT_EQ(v4->transportView().u8(0), kIcmpV4DestinationUnreachable);
  EXPECT_EQ(v4->transportView().u8(1), 4);
  EXPECT_EQ(v4->transportView().u16(6), 1280);
  EXPECT_EQ(v6->transportView().u8(0), kIcmpV6PacketTooBig);
  EXPECT_EQ(v6->transportView().u32(4), 1280u);
  EXPECT_LE(out[1].size(), 1280u);
  EXPECT_TRUE(icmpChecksumValid(*v6));
}

TEST(Stack, StopShutsTransportsDownAndDropsLaterPackets) {
  RecordingFixture f;
  f.stack->stop();
  f.stack->stop();
  f.clock.runUntilIdle();
  EXPECT_EQ(f.tcp->shutdowns, 1);
  f.inject(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolTcp, pattern(20)));
  EXPECT_TRUE(f.tcp->delivered.empty());
  bool refused = false;
  f.stack->post([&] {
    OutboundTransport datagram;
    datagram.source = ip("203.0.113.9");
    datagram.destination = ip("10.0.0.2");
    datagram.payload = PacketBuffer::copyOf(pattern(8));
    refused = is(f.stack->sendTransport(std::move(datagram)), runtime::ErrorKind::closed);
  });
  f.clock.runUntilIdle();
  EXPECT_TRUE(refused);
}

TEST(Stack, InboundBeyondTheQueueBoundIsDroppedAndCounted) {
  auto packet = [](std::uint16_t port) {
    return testing::udpPacket(ip("10.0.0.2"), port, ip("203.0.113.9"), 53, pattern(10));
  };
  Stack::Options options;
  options.maxQueuedInbound = 16 * (packet(1).size() + Stack::kInboundPacketOverhead);  // sixteen packets
  StackFixture f(std::move(options));
  // Nothing runs the strand meanwhile (virtual time): ten batches of four wait at once.
  for (int b = 0; b < 10; ++b) {
    std::vector<PacketBuffer> batch;
    for (std::uint16_t i = 0; i < 4; ++i) batch.push_back(packet(static_cast<std::uint16_t>(4000 + i)));
    f.link->injectBatch(std::move(batch));
  }
  f.clock.runUntilIdle();
  EXPECT_EQ(f.stack->counters().ip.packetsReceived.value(), 16u);
  EXPECT_EQ(f.stack->counters().ip.inboundQueueDrops.value(), 24u);
  // Once the strand has caught up, the queue takes packets again.
  f.inject(packet(4000));
  EXPECT_EQ(f.stack->counters().ip.packetsReceived.value(), 17u);
  EXPECT_EQ(f.stack->counters().ip.inboundQueueDrops.value(), 24u);
}

TEST(Stack, TrickyPacketsAreDroppedAndCounted) {
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
  };
  const auto v4 = testing::toVector(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolUdp, pattern(20)));
  const auto v6 = testing::toVector(testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), kProtocolUdp, pattern(20)));
  auto withIpv4 = [&](std::size_t at, std::uint16_t value) {
    auto bytes = v4;
    store16(bytes, at, value);
    store16(bytes, 10, 0);
    store16(bytes, 10, internetChecksum(std::span(bytes).first(20)));
    return bytes;
  };
  auto withIpv6 = [&](std::size_t at, std::uint8_t value) {
    auto bytes = v6;
    bytes[at] = static_cast<std::byte>(value);
    return bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", testing::hexBytes({0x45})},
      {"version 0", testing::hexBytes({0x00, 0, 0, 0})},
      {"IPv4 header cut", std::vector<std::byte>(v4.begin(), v4.begin() + 19)},
      {"IPv4 fragment past 65535", withIpv4(6, 0x2000 | 8190)},
      {"IPv4 last fragment past 65535", withIpv4(6, 8191)},
      {"IPv6 header cut", std::vector<std::byte>(v6.begin(), v6.begin() + 39)},
      {"IPv6 payload length past the packet", withIpv6(5, 0xff)},
      {"IPv6 hop-by-hop longer than the packet", withIpv6(6, kProtocolHopByHop)},
      {"IPv6 no next header", withIpv6(6, kProtocolIpv6NoNext)},
  };
  StackFixture f;
  int offered = 0;
  f.udp->setForwarder([&](UdpForwarderRequest&) { return ++offered, true; });
  for (const auto& c : cases) {
    const auto before = f.stack->counters().ip.packetsDelivered.value();
    f.inject(PacketBuffer::copyOf(c.bytes));
    EXPECT_EQ(f.stack->counters().ip.packetsDelivered.value(), before) << c.name;
  }
  EXPECT_EQ(offered, 0);
  EXPECT_TRUE(f.sent().empty());
}

TEST(StackTimer, FiresOnTheStrandAndNeverForAStaleArming) {
  StackFixture f;
  int fired = 0;
  std::optional<StackTimer> timer;
  f.stack->post([&] {
    timer.emplace(*f.stack, [&] {
      EXPECT_TRUE(f.stack->onStrand());
      ++fired;
    });
    timer->reset(10s);
  });
  f.clock.runUntilIdle();
  f.clock.advance(5s);
  f.stack->post([&] { timer->reset(10s); });  // re-armed: the first deadline is void
  f.clock.advance(6s);
  EXPECT_EQ(fired, 0);
  f.clock.advance(4s);
  EXPECT_EQ(fired, 1);
  f.stack->post([&] {
    timer->reset(1s);
    EXPECT_TRUE(timer->stop());
  });
  f.clock.advance(2s);
  EXPECT_EQ(fired, 1);
  f.stack->post([&] { timer->reset(1s); });
  f.clock.runUntilIdle();
  f.stack->stop();
  f.clock.advance(2s);
  EXPECT_EQ(fired, 1);  // a stopped stack fires no timers
  f.stack->post([&] { timer.reset(); });
  f.clock.runUntilIdle();
}

}  // namespace
}  // namespace korvel::netstack
