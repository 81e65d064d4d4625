#include "lib/netstack/ipv6/ipv6_layer.h"

#include "lib/netstack/ipv6/ipv6_extension_headers.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::netstack {
namespace {

using testing::hexBytes;
using testing::ip;
using testing::pattern;

const time::MonoTime kNow{std::chrono::hours(1)};

OutboundTransport datagram(std::size_t size) {
  OutboundTransport out;
  out.source = ip("2001:db8::9");
  out.destination = ip("fd00::2");
  out.protocol = kProtocolUdp;
  out.payload = PacketBuffer::copyOf(pattern(size), PacketBuffer::kHeadroom);
  return out;
}

TEST(Ipv6Layer, FragmentsWithAFragmentHeader) {
  struct Case {
    std::size_t payload;
    std::size_t mtu;
    std::size_t fragments;
  };
  const Case cases[] = {{1460, 1500, 1}, {1461, 1500, 2}, {65535, 1500, 46}, {3000, 1280, 3}};
  StackCounters counters;
  for (const auto& c : cases) {
    Ipv6Layer layer({}, counters);
    auto packets = layer.send(datagram(c.payload), c.mtu, 0xdeadbeef);
    ASSERT_TRUE(packets);
    ASSERT_EQ(packets->size(), c.fragments) << c.payload;
    if (c.fragments == 1) {
      EXPECT_EQ(parseIpv6Header((*packets)[0].view())->nextHeader, kProtocolUdp);
      continue;
    }
    std::size_t offset = 0;
    for (std::size_t i = 0; i < packets->size(); ++i) {
      const auto& packet = (*packets)[i];
      EXPECT_LE(packet.size(), c.mtu);
      auto header = parseIpv6Header(packet.view());
      ASSERT_TRUE(header);
      EXPECT_EQ(header->nextHeader, kProtocolIpv6Fragment);
      EXPECT_EQ(header->payloadLength + 40u, packet.size());
      auto chain = walkIpv6Headers(packet.view(), 40, header->nextHeader, true);
      ASSERT_TRUE(chain && chain->fragment);
      EXPECT_EQ(chain->fragment->nextHeader, kProtocolUdp);
      EXPECT_EQ(chain->fragment->fragmentOffset, offset);
      EXPECT_EQ(chain->fragment->moreFragments, i + 1 < packets->size());
      EXPECT_EQ(chain->fragment->identification, 0xdeadbeefu);
      offset += packet.size() - 48;
    }
    EXPECT_EQ(offset, c.payload);
  }
}

TEST(Ipv6Layer, ReassemblesOutOfOrderAndAtomicFragments) {
  StackCounters counters;
  Ipv6Layer sender({}, counters);
  Ipv6Layer receiver({}, counters);
  auto packets = sender.send(datagram(4000), 1500, 5);
  ASSERT_TRUE(packets);
  std::optional<NetworkPacket> whole;
  for (std::size_t i = packets->size(); i-- > 0;) {
    if (auto result = receiver.receive((*packets)[i].clone(), kNow)) whole = std::move(result);
  }
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->protocol, kProtocolUdp);
  EXPECT_EQ(whole->networkHeaderLength, 40u);
  const auto payload = pattern(4000);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), whole->transport().begin(), whole->transport().end()));
  auto header = parseIpv6Header(whole->data.view());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->nextHeader, kProtocolUdp);
  EXPECT_EQ(header->payloadLength, 4000);

  // A fragment header with offset 0 and no more fragments is a whole datagram at once.
  std::vector<std::byte> atomic = hexBytes({kProtocolUdp, 0, 0, 0, 0, 0, 0, 1});
  const auto data = pattern(16);
  atomic.insert(atomic.end(), data.begin(), data.end());
  auto packet = receiver.receive(testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), kProtocolIpv6Fragment, atomic), kNow);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->protocol, kProtocolUdp);
  EXPECT_EQ(packet->transport().size(), 16u);
}

TEST(Ipv6Layer, ReassemblyKeepsExtensionHeadersBeforeTheFragmentHeader) {
  // Destination options (8 bytes of padding) then the fragment header.
  StackCounters counters;
  Ipv6Layer receiver({}, counters);
  const auto data = pattern(24);
  auto fragment = [&](std::size_t offset, bool more, std::size_t size) {
    std::vector<std::byte> ext = hexBytes({kProtocolIpv6Fragment, 0, 1, 4, 0, 0, 0, 0});
    auto frag = hexBytes({kProtocolUdp, 0, 0, 0, 0, 0, 0, 9});
    store16(frag, 2, static_cast<std::uint16_t>(offset | (more ? 1 : 0)));
    ext.insert(ext.end(), frag.begin(), frag.end());
    ext.insert(ext.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), kProtocolIpv6DestinationOptions, ext);
  };
  EXPECT_FALSE(receiver.receive(fragment(16, false, 8), kNow));
  auto whole = receiver.receive(fragment(0, true, 16), kNow);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->protocol, kProtocolUdp);
  EXPECT_EQ(whole->networkHeaderLength, 48u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), whole->transport().begin(), whole->transport().end()));
}

TEST(Ipv6ExtensionHeaders, WalksAcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::uint8_t first;
    std::vector<std::byte> headers;
    bool accepted;
    std::uint8_t protocol;
  };
  const Case cases[] = {
      {"plain", kProtocolTcp, {}, true, kProtocolTcp},
      {"hop-by-hop with PadN", kProtocolHopByHop, hexBytes({kProtocolUdp, 0, 1, 4, 0, 0, 0, 0}), true, kProtocolUdp},
      {"router alert", kProtocolHopByHop, hexBytes({kProtocolUdp, 0, 5, 2, 0, 0, 1, 0}), true, kProtocolUdp},
      {"unknown option to skip", kProtocolIpv6DestinationOptions, hexBytes({kProtocolUdp, 0, 0x1e, 4, 0, 0, 0, 0}),
       true, kProtocolUdp},
      {"unknown option to discard", kProtocolIpv6DestinationOptions, hexBytes({kProtocolUdp, 0, 0x9e, 4, 0, 0, 0, 0}),
       false, 0},
      {"option longer than its header", kProtocolIpv6DestinationOptions, hexBytes({kProtocolUdp, 0, 1, 9, 0, 0, 0, 0}),
       false, 0},
      {"hop-by-hop not first", kProtocolIpv6DestinationOptions,
       hexBytes({kProtocolHopByHop, 0, 1, 4, 0, 0, 0, 0, kProtocolUdp, 0, 1, 4, 0, 0, 0, 0}), false, 0},
      {"routing with segments left", kProtocolIpv6Routing, hexBytes({kProtocolUdp, 0, 4, 1, 0, 0, 0, 0}), false, 0},
      {"routing done", kProtocolIpv6Routing, hexBytes({kProtocolUdp, 0, 4, 0, 0, 0, 0, 0}), true, kProtocolUdp},
      {"truncated extension", kProtocolIpv6DestinationOptions, hexBytes({kProtocolUdp, 1, 1, 4}), false, 0},
      {"no next header", kProtocolIpv6NoNext, {}, false, 0},
  };
  for (const auto& c : cases) {
    auto packet = testing::ipPacket(ip("fd00::2"), ip("2001:db8::9"), c.first, c.headers);
    auto chain = walkIpv6Headers(packet.view(), 40, c.first, true);
    EXPECT_EQ(chain.has_value(), c.accepted) << c.name;
    if (chain && c.accepted) {
      EXPECT_EQ(chain->protocol, c.protocol) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvel::netstack
