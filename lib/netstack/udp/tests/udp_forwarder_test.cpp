#include "lib/netstack/udp/udp_protocol.h"

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/icmp/icmp_messages.h"
#include "lib/netstack/ipv4/ipv4_layer.h"
#include "lib/netstack/ipv6/ipv6_layer.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/tests/runtime_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::netstack {
namespace {

using namespace std::chrono_literals;
using testing::bytesOf;
using testing::ip;
using testing::pattern;
using testing::StackFixture;

// What the application side receives, reassembled.
struct Received {
  std::vector<NetworkPacket> packets;
};

Received reassembleAll(std::vector<PacketBuffer> sent) {
  StackCounters counters;
  Ipv4Layer v4({}, counters);
  Ipv6Layer v6({}, counters);
  Received out;
  for (auto& packet : sent) {
    const bool isV4 = (packet.view().u8(0) >> 4) == 4;
    auto whole = isV4 ? v4.receive(std::move(packet), {}) : v6.receive(std::move(packet), {});
    if (whole) out.packets.push_back(std::move(*whole));
  }
  return out;
}

TEST(UdpForwarder, OffersNewFlowsWithTheirIdentityAndFirstDatagram) {
  StackFixture f;
  std::vector<TransportEndpointId> offered;
  std::vector<std::string> payloads;
  bool onStrand = false;
  f.udp->setForwarder([&](UdpForwarderRequest& request) {
    onStrand = f.stack->onStrand();
    offered.push_back(request.id());
    payloads.emplace_back(reinterpret_cast<const char*>(request.payload().data()), request.payload().size());
    return true;
  });
  f.inject(testing::udpPacket(ip("10.0.0.2"), 40000, ip("203.0.113.9"), 53, bytesOf("query")));
  f.inject(testing::udpPacket(ip("fd00::2"), 40001, ip("2001:db8::53"), 443, bytesOf("v6")));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_TRUE(onStrand);
  EXPECT_EQ(offered[0].localAddress, ip("203.0.113.9"));
  EXPECT_EQ(offered[0].localPort, 53);
  EXPECT_EQ(offered[0].remoteAddress, ip("10.0.0.2"));
  EXPECT_EQ(offered[0].remotePort, 40000);
  EXPECT_EQ(offered[0].destination(), "203.0.113.9:53");
  EXPECT_EQ(offered[1].destination(), "[2001:db8::53]:443");
  EXPECT_EQ(payloads, (std::vector<std::string>{"query", "v6"}));
  EXPECT_TRUE(f.sent().empty());  // taken: no ICMP
}

asio::awaitable<void> deliverAndNote(std::shared_ptr<ChannelLink> link, std::vector<std::string>* log,
                                     PacketBuffer packet) {
  std::vector<PacketBuffer> batch;
  batch.push_back(std::move(packet));
  co_await link->deliverBatch(std::move(batch));
  log->push_back("delivered");
}

TEST(UdpForwarder, HandlerRunsAsPartOfTheInjectingTask) {
  StackFixture f;
  std::vector<std::string> log;
  f.udp->setForwarder([&](UdpForwarderRequest&) {
    log.push_back("handler");
    return true;
  });
  f.clock.runUntilIdle();
  f.runtime.spawn(deliverAndNote(f.link, &log, testing::udpPacket(ip("10.0.0.2"), 1, ip("203.0.113.9"), 2, pattern(4))));
  f.clock.runUntilIdle();
  // The injecting task resumes only after the handler has decided.
  EXPECT_EQ(log, (std::vector<std::string>{"handler", "delivered"}));
}

TEST(UdpForwarder, DeclinedFlowGetsPortUnreachableFromTheDestination) {
  struct Case {
    const char* source;
    const char* destination;
    bool handler;
  };
  for (const Case c : {Case{"10.0.0.2", "203.0.113.9", true}, Case{"10.0.0.2", "203.0.113.9", false},
                       Case{"fd00::2", "2001:db8::9", true}}) {
    StackFixture f;
    if (c.handler) f.udp->setForwarder([](UdpForwarderRequest&) { return false; });
    f.inject(testing::udpPacket(ip(c.source), 40000, ip(c.destination), 9999, pattern(30)));
    auto got = reassembleAll(f.sent());
    ASSERT_EQ(got.packets.size(), 1u) << c.destination;
    const auto& error = got.packets[0];
    EXPECT_EQ(error.source, ip(c.destination));
    EXPECT_EQ(error.destination, ip(c.source));
    EXPECT_TRUE(icmpChecksumValid(error));
    const bool v4 = error.source.isV4();
    EXPECT_EQ(error.transportView().u8(0), v4 ? kIcmpV4DestinationUnreachable : kIcmpV6DestinationUnreachable);
    EXPECT_EQ(error.transportView().u8(1), v4 ? 3 : 4);
    EXPECT_EQ(f.stack->counters().udp.portUnreachable.value(), 1u);
    EXPECT_EQ(f.stack->counters().udp.forwarderDeclined.value(), c.handler ? 1u : 0u);
  }
}

TEST(UdpForwarder, MulticastAndBroadcastAreNeitherOfferedNorAnswered) {
  StackFixture f;
  int offered = 0;
  f.udp->setForwarder([&](UdpForwarderRequest&) {
    ++offered;
    return false;
  });
  for (const char* destination : {"224.0.0.251", "239.255.255.250", "255.255.255.255"}) {
    f.inject(testing::udpPacket(ip("10.0.0.2"), 5353, ip(destination), 5353, pattern(20)));
  }
  f.inject(testing::udpPacket(ip("fd00::2"), 5353, ip("ff02::fb"), 5353, pattern(20)));
  EXPECT_EQ(offered, 0);
  EXPECT_TRUE(f.sent().empty());
  EXPECT_EQ(f.stack->counters().udp.multicastDropped.value(), 4u);
}

TEST(UdpForwarder, PortUnreachableIsRateLimited) {
  Stack::Options options;
  options.icmpRate = {10, 5};  // 10 per second, bursts of 5
  StackFixture f(options);
  for (int i = 0; i < 20; ++i) {
    f.inject(testing::udpPacket(ip("10.0.0.2"), static_cast<std::uint16_t>(1000 + i), ip("203.0.113.9"), 7, pattern(8)));
  }
  EXPECT_EQ(f.sent().size(), 5u);
  EXPECT_EQ(f.stack->counters().icmp.errorsRateLimited.value(), 15u);
  f.clock.advance(1s);  // the bucket refills at 10 per second, up to the burst
  for (int i = 0; i < 20; ++i) {
    f.inject(testing::udpPacket(ip("10.0.0.2"), static_cast<std::uint16_t>(2000 + i), ip("203.0.113.9"), 7, pattern(8)));
  }
  EXPECT_EQ(f.sent().size(), 5u);
}

TEST(UdpForwarder, MalformedDatagramsAreDroppedWithoutAnswer) {
  StackFixture f;
  int offered = 0;
  f.udp->setForwarder([&](UdpForwarderRequest&) { return ++offered, true; });
  auto good = testing::udpPacket(ip("10.0.0.2"), 40000, ip("203.0.113.9"), 53, pattern(10));
  struct Mutation {
    const char* name;
    std::size_t at;  // offset in the UDP header
    unsigned value;
  };
  for (const Mutation m : {Mutation{"length below 8", 5, 4}, Mutation{"length past the packet", 5, 0xff},
                           Mutation{"bad checksum", 7, 0x00}, Mutation{"port 0", 3, 0}}) {
    auto packet = good.clone();
    auto bytes = packet.bytes();
    if (m.at == 7) {
      bytes[20 + 7] ^= std::byte{0x5a};
    } else {
      bytes[20 + m.at] = static_cast<std::byte>(m.value);
      if (m.at == 3) bytes[20 + 2] = std::byte{0};
    }
    f.inject(std::move(packet));
  }
  EXPECT_EQ(offered, 0);
  EXPECT_TRUE(f.sent().empty());
  EXPECT_EQ(f.stack->counters().udp.malformed.value(), 4u);
  // A zero checksum over IPv4 means "none" and is taken.
  auto unchecked = good.clone();
  unchecked.bytes()[26] = unchecked.bytes()[27] = std::byte{0};
  f.inject(std::move(unchecked));
  EXPECT_EQ(offered, 1);
}

TEST(UdpForwarder, TakenFlowRelaysLargeDatagramsBothWays) {
  StackFixture f;
  std::shared_ptr<runtime::DatagramConn> conn;
  f.udp->setForwarder([&](UdpForwarderRequest& request) {
    auto accepted = acceptDatagramConn(request);
    if (!accepted) return false;
    conn = *accepted;
    return true;
  });
  // A 65507-byte datagram (the IPv4 maximum) arrives in fragments.
  const auto big = pattern(65507, 3);
  OutboundTransport inbound;
  inbound.source = ip("10.0.0.2");
  inbound.destination = ip("203.0.113.9");
  inbound.protocol = kProtocolUdp;
  inbound.payload = buildUdpDatagram(inbound.source, 40000, inbound.destination, 4500, big);
  StackCounters scratch;
  Ipv4Layer appSide({}, scratch);
  auto fragments = appSide.send(std::move(inbound), 1500, 99);
  ASSERT_TRUE(fragments);
  std::vector<PacketBuffer> batch = std::move(*fragments);
  f.link->injectBatch(std::move(batch));
  f.clock.runUntilIdle();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->localAddress().toString(), "203.0.113.9:4500");
  EXPECT_EQ(conn->remoteAddress().toString(), "10.0.0.2:40000");

  auto got = runtime::testing::start(f.runtime, conn->readDatagram());
  f.clock.runUntilIdle();
  ASSERT_TRUE(got.ready());
  ASSERT_TRUE(got.value()->ok());
  EXPECT_EQ(got.value()->value(), big);

  // The reply goes out fragmented, never above the MTU, and reassembles to the datagram.
  auto wrote = runtime::testing::start(f.runtime, [](std::shared_ptr<runtime::DatagramConn> c,
                                                     std::vector<std::byte> data) -> asio::awaitable<runtime::IoResult> {
    co_return co_await c->write(data);
  }(conn, big));
  f.clock.runUntilIdle();
  ASSERT_TRUE(wrote.ready());
  EXPECT_EQ(wrote.value()->bytes, big.size());
  auto sent = f.sent();
  EXPECT_EQ(sent.size(), 45u);
  for (const auto& packet : sent) EXPECT_LE(packet.size(), 1500u);
  auto reply = reassembleAll(std::move(sent));
  ASSERT_EQ(reply.packets.size(), 1u);
  const auto payload = reply.packets[0].transport().subspan(8);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), big.begin(), big.end()));
  EXPECT_EQ(reply.packets[0].source, ip("203.0.113.9"));
  EXPECT_TRUE(udpChecksumValid(reply.packets[0].source, reply.packets[0].destination, reply.packets[0].transport()));
  conn->close();
}

}  // namespace
}  // namespace korvel::netstack
