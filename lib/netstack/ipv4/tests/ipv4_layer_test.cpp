#include "lib/netstack/ipv4/ipv4_layer.h"

#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;

OutboundTransport datagram(std::size_t size, bool dontFragment = false) {
  OutboundTransport out;
  out.source = ip("203.0.113.9");
  out.destination = ip("10.0.0.2");
  out.protocol = kProtocolUdp;
  out.payload = PacketBuffer::copyOf(pattern(size), PacketBuffer::kHeadroom);
  out.dontFragment = dontFragment;
  return out;
}

struct FragmentCase {
  std::size_t payload;
  std::size_t mtu;
  std::size_t fragments;
};

TEST(Ipv4Layer, FragmentsToTheMtuWithOffsetsAndFlags) {
  const FragmentCase cases[] = {
      {1480, 1500, 1},  {1481, 1500, 2}, {2960, 1500, 2}, {2961, 1500, 3},
      {65507 + 8, 1500, 45}, {100, 68, 3},  {0, 1500, 1},
  };
  StackCounters counters;
  for (const auto& c : cases) {
    Ipv4Layer layer({}, counters);
    auto packets = layer.send(datagram(c.payload), c.mtu, 4242);
    ASSERT_TRUE(packets) << c.payload;
    ASSERT_EQ(packets->size(), c.fragments) << c.payload << " over " << c.mtu;
    std::size_t expectedOffset = 0;
    for (std::size_t i = 0; i < packets->size(); ++i) {
      const auto& packet = (*packets)[i];
      EXPECT_LE(packet.size(), c.mtu);
      auto header = parseIpv4Header(packet.view());
      ASSERT_TRUE(header) << "fragment " << i;
      EXPECT_EQ(header->totalLength, packet.size());
      EXPECT_EQ(header->fragmentOffset, expectedOffset);
      EXPECT_EQ(header->moreFragments, i + 1 < packets->size());
      EXPECT_FALSE(header->dontFragment);
      if (header->moreFragments) {
        EXPECT_EQ((packet.size() - 20) % 8, 0u);
      }
      if (packets->size() > 1) {
        EXPECT_EQ(header->identification, 4242);
      }
      expectedOffset += packet.size() - 20;
    }
    EXPECT_EQ(expectedOffset, c.payload);
  }
}

TEST(Ipv4Layer, RefusesWhatIpv4CannotCarryOrMayNotFragment) {
  StackCounters counters;
  Ipv4Layer layer({}, counters);
  EXPECT_TRUE(is(layer.send(datagram(65516), 1500, 1).error(), runtime::ErrorKind::invalidArgument));
  EXPECT_TRUE(is(layer.send(datagram(1481, true), 1500, 1).error(), runtime::ErrorKind::invalidArgument));
  auto fits = layer.send(datagram(1480, true), 1500, 1);
  ASSERT_TRUE(fits);
  EXPECT_TRUE(parseIpv4Header((*fits)[0].view())->dontFragment);
}

TEST(Ipv4Layer, ReassemblesItsOwnFragmentsInAnyOrder) {
  StackCounters counters;
  Ipv4Layer sender({}, counters);
  Ipv4Layer receiver({}, counters);
  auto packets = sender.send(datagram(5000), 1500, 7);
  ASSERT_TRUE(packets);
  ASSERT_EQ(packets->size(), 4u);
  const time::MonoTime now{std::chrono::hours(1)};
  std::optional<NetworkPacket> whole;
  for (std::size_t i : {3u, 1u, 0u, 2u}) {
    auto result = receiver.receive((*packets)[i].clone(), now);
    if (i != 2) {
      EXPECT_FALSE(result);
    }
    if (result) whole = std::move(result);
  }
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->reassembled);
  EXPECT_EQ(whole->protocol, kProtocolUdp);
  EXPECT_EQ(whole->source, ip("203.0.113.9"));
  const auto payload = pattern(5000);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), whole->transport().begin(), whole->transport().end()));
  // The rebuilt header is a valid header for the whole datagram.
  auto header = parseIpv4Header(whole->data.view());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->totalLength, 5020);
  EXPECT_FALSE(header->isFragment());
  EXPECT_EQ(counters.ip.reassembled.value(), 1u);
}

TEST(Ipv4Layer, DropsLinkPaddingAndRefusesMalformedHeaders) {
  StackCounters counters;
  Ipv4Layer layer({}, counters);
  const time::MonoTime now{std::chrono::hours(1)};
  auto good = testing::ipPacket(ip("10.0.0.2"), ip("192.0.2.1"), kProtocolUdp, pattern(12));
  good.append(pattern(6));  // padding after the total length
  auto packet = layer.receive(good.clone(), now);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->transport().size(), 12u);

  const auto base = testing::toVector(testing::ipPacket(ip("10.0.0.2"), ip("192.0.2.1"), kProtocolUdp, pattern(12)));
  struct Mutation {
    const char* name;
    std::size_t at;
    unsigned value;
  };
  const Mutation mutations[] = {
      {"version 5", 0, 0x55}, {"IHL 4", 0, 0x44}, {"IHL past the packet", 0, 0x4f},
      {"total length too long", 3, 0xff}, {"total length below header", 3, 0x10}, {"bad checksum", 10, 0x00},
      {"reserved flag", 6, 0x80}, {"multicast source", 12, 0xe0},
  };
  for (const auto& m : mutations) {
    auto bytes = base;
    if (m.at == 10) {
      bytes[10] ^= std::byte{0xff};
    } else {
      bytes[m.at] = static_cast<std::byte>(m.value);
      // Keep the checksum right, so that only the mutated field is wrong.
      bytes[10] = bytes[11] = std::byte{0};
      const auto sum = internetChecksum(std::span(bytes).first(20));
      store16(bytes, 10, sum);
    }
    const auto before = counters.ip.malformed.value();
    EXPECT_FALSE(layer.receive(PacketBuffer::copyOf(bytes), now)) << m.name;
    EXPECT_EQ(counters.ip.malformed.value(), before + 1) << m.name;
  }
}

}  // namespace
}  // namespace korvel::netstack
