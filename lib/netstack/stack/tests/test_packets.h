#pragma once

// Packet builders and a virtual-time stack fixture for the stack's tests.

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/udp/udp_header.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::netstack::testing {

inline IpAddress ip(std::string_view text) { return *IpAddress::parse(text); }

inline std::vector<std::byte> bytesOf(std::string_view text) {
  std::vector<std::byte> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
  return out;
}

inline std::vector<std::byte> hexBytes(std::initializer_list<unsigned> values) {
  std::vector<std::byte> out;
  for (unsigned v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

inline std::vector<std::byte> pattern(std::size_t size, unsigned seed = 1) {
  std::vector<std::byte> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::byte>((i * 31 + seed * 7) & 0xff);
  return out;
}

// A whole IP packet around a transport payload (no fragmentation).
inline PacketBuffer ipPacket(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                             std::span<const std::byte> transport, std::uint8_t ttl = 64) {
  PacketBuffer packet = PacketBuffer::copyOf(transport, PacketBuffer::kHeadroom);
  if (source.isV4()) {
    Ipv4Header header;
    header.totalLength = static_cast<std::uint16_t>(transport.size() + kIpv4MinHeader);
    header.ttl = ttl;
    header.protocol = protocol;
    header.source = source;
    header.destination = destination;
    writeIpv4Header(packet.prepend(kIpv4MinHeader), header);
  } else {
    Ipv6Header header;
    header.payloadLength = static_cast<std::uint16_t>(transport.size());
    header.nextHeader = protocol;
    header.hopLimit = ttl;
    header.source = source;
    header.destination = destination;
    writeIpv6Header(packet.prepend(kIpv6Header), header);
  }
  return packet;
}

inline PacketBuffer udpPacket(const IpAddress& source, std::uint16_t sourcePort, const IpAddress& destination,
                              std::uint16_t destinationPort, std::span<const std::byte> payload) {
  PacketBuffer datagram = buildUdpDatagram(source, sourcePort, destination, destinationPort, payload);
  return ipPacket(source, destination, kProtocolUdp, datagram.bytes());
}

// An ICMP echo request (type 8, or 128 over IPv6) with a valid checksum.
inline PacketBuffer echoRequest(const IpAddress& source, const IpAddress& destination, std::uint16_t id,
                                std::uint16_t sequence) {
  std::vector<std::byte> message(8 + 16);
  auto out = std::span<std::byte>(message);
  store8(out, 0, source.isV4() ? 8 : 128);
  store16(out, 4, id);
  store16(out, 6, sequence);
  const std::uint8_t protocol = source.isV4() ? kProtocolIcmpV4 : kProtocolIcmpV6;
  store16(out, 2, source.isV4() ? internetChecksum(out) : transportChecksum(source, destination, protocol, out));
  return ipPacket(source, destination, protocol, message);
}

// An IPv4 or IPv6 packet with a TCP segment to port 443 with a valid checksum (flags ACK
// unless told otherwise).
inline PacketBuffer tcpSegment(const IpAddress& source, const IpAddress& destination, std::uint32_t seq,
                               std::span<const std::byte> payload, std::uint8_t flags = 0x10,
                               std::uint16_t sourcePort = 40000) {
  std::vector<std::byte> segment(20 + payload.size());
  store16(segment, 0, sourcePort);
  store16(segment, 2, 443);
  store32(segment, 4, seq);
  store32(segment, 8, 1000);
  store8(segment, 12, 5 << 4);
  store8(segment, 13, flags);
  store16(segment, 14, 65535);
  std::copy(payload.begin(), payload.end(), segment.begin() + 20);
  store16(segment, 16, transportChecksum(source, destination, kProtocolTcp, segment));
  return ipPacket(source, destination, kProtocolTcp, segment);
}

inline std::vector<std::byte> toVector(const PacketBuffer& packet) {
  return {packet.bytes().begin(), packet.bytes().end()};
}

// One stack on virtual time with a channel link and UDP.
struct StackFixture {
  explicit StackFixture(Stack::Options extra = {}, ChannelLink::Options linkOptions = {}) {
    link = std::make_shared<ChannelLink>(linkOptions);
    extra.link = link;
    if (extra.transports.empty()) extra.transports.push_back(UdpProtocol::factory());
    stack = Stack::create(runtime, std::move(extra));
    udp = stack->transportAs<UdpProtocol>(kProtocolUdp);
  }
  ~StackFixture() {
    stack->stop();
    clock.runUntilIdle();
  }

  void inject(PacketBuffer packet) {
    link->injectInbound(std::move(packet));
    clock.runUntilIdle();
  }
  std::vector<PacketBuffer> sent() {
    clock.runUntilIdle();
    std::vector<PacketBuffer> out;
    link->drain(out, 1u << 20);
    return out;
  }

  time::VirtualClock clock;
  runtime::Runtime runtime{clock};
  std::shared_ptr<ChannelLink> link;
  std::shared_ptr<Stack> stack;
  std::shared_ptr<UdpProtocol> udp;
};

}  // namespace korvel::netstack::testing
