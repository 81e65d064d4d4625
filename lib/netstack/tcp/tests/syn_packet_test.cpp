// A connection request rebuilt as its application sent it reads back, through the IP
// layers' own parsers, as the same request over IPv4 and IPv6.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/syn_packet.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp {
namespace {

// Builds a SYN packet for one IPv4 and one IPv6 flow, then takes it apart layer by layer: IP
// header, transport checksum, TCP header and options. Both branches leave the addresses and the
// TCP segment in the same three variables, so the TCP checks after them are shared.
TEST(ApplicationSynPacketTest, ReadsBackAsTheSameRequestOverBothVersions) {
  const TransportEndpointId flows[] = {
      {IpAddress::v4(198, 51, 100, 1), 443, IpAddress::v4(10, 8, 0, 2), 50123},
      {*IpAddress::parse("2001:db8::1"), 80, *IpAddress::parse("fd00::2"), 40001},
  };
  for (const TransportEndpointId& id : flows) {
    SynInfo syn;
    syn.seq = 0xfffffff0;
    syn.window = 64240;
    syn.options.mss = 1400;
    syn.options.windowScale = 7;
    syn.options.sackPermitted = true;
    syn.options.timestamps = Timestamps{12345, 0};
    PacketBuffer packet = applicationSynPacket(id, syn);
    const auto bytes = packet.bytes();

    IpAddress source, destination;
    std::span<const std::byte> segment;
    if (id.isV6()) {
      const auto ip = parseIpv6Header(ByteView(bytes));
      ASSERT_TRUE(ip);
      EXPECT_EQ(ip->nextHeader, kProtocolTcp);
      // IPv6 payload length leaves out the fixed header, so it is added back here; the IPv4 total
      // length already counts its header.
      EXPECT_EQ(ip->payloadLength + kIpv6Header, bytes.size());
      source = ip->source;
      destination = ip->destination;
      segment = bytes.subspan(kIpv6Header);
    } else {
      const auto ip = parseIpv4Header(ByteView(bytes));
      ASSERT_TRUE(ip);
      EXPECT_EQ(ip->protocol, kProtocolTcp);
      EXPECT_EQ(ip->totalLength, bytes.size());
      EXPECT_FALSE(ip->isFragment());
      source = ip->source;
      destination = ip->destination;
      segment = bytes.subspan(ip->headerLength);
    }
    EXPECT_EQ(source, id.remoteAddress) << id.destination();
    EXPECT_EQ(destination, id.localAddress) << id.destination();
    // The TCP checksum also covers the IP addresses, so swapped or altered ones would normally
    // fail here too.
    EXPECT_TRUE(transportChecksumValid(source, destination, kProtocolTcp, segment)) << id.destination();
    const auto parsed = parseSegment(segment);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->header.flags, flag::syn);
    EXPECT_EQ(parsed->header.sourcePort, id.remotePort);
    EXPECT_EQ(parsed->header.destinationPort, id.localPort);
    EXPECT_EQ(parsed->header.seq, syn.seq);
    // A SYN's window is never scaled, so 64240 must come back unshifted despite the window scale
    // of 7.
    EXPECT_EQ(parsed->header.window, syn.window);
    EXPECT_TRUE(parsed->payload.empty());
    EXPECT_EQ(parsed->options, syn.options);
  }
}

}  // namespace
}  // namespace korvel::netstack::tcp
