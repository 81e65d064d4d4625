#include "lib/netstack/icmp/icmp_messages.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_extension_headers.h"

#include <algorithm>

namespace korvel::netstack {

namespace {

constexpr std::size_t kIcmpHeader = 8;
constexpr std::size_t kIpv4ErrorLimit = 576;
constexpr std::size_t kIpv6ErrorLimit = kIpv6MinimumMtu;

bool isIcmpPacket(const NetworkPacket& packet) {
  return packet.protocol == (packet.source.isV4() ? kProtocolIcmpV4 : kProtocolIcmpV6);
}

// The addresses and transport of a quoted IPv4 packet.
std::optional<ControlMessage> quotedV4(ByteView quote) {
  if (!quote.has(0, kIpv4MinHeader) || (quote.u8(0) >> 4) != 4) return std::nullopt;
  const std::size_t headerLength = static_cast<std::size_t>(quote.u8(0) & 0x0f) * 4;
  if (headerLength < kIpv4MinHeader || !quote.has(0, headerLength + 8)) return std::nullopt;
  ControlMessage message;
  message.protocol = quote.u8(9);
  message.source = IpAddress::fromV4Bytes(quote.bytes().subspan(12).first<4>());
  message.destination = IpAddress::fromV4Bytes(quote.bytes().subspan(16).first<4>());
  const auto header = quote.sub(headerLength).bytes();
  message.transportHeader.assign(header.begin(), header.end());
  return message;
}

std::optional<ControlMessage> quotedV6(ByteView quote) {
  if (!quote.has(0, kIpv6Header) || (quote.u8(0) >> 4) != 6) return std::nullopt;
  auto chain = walkIpv6Headers(quote, kIpv6Header, quote.u8(6), true);
  // A quoted non-first fragment has no transport header to go by.
  if (!chain || (chain->fragment && chain->fragment->fragmentOffset != 0)) return std::nullopt;
  if (!quote.has(chain->transportOffset, 8)) return std::nullopt;
  ControlMessage message;
  message.protocol = chain->protocol;
  message.source = IpAddress::fromV6Bytes(quote.bytes().subspan(8).first<16>());
  message.destination = IpAddress::fromV6Bytes(quote.bytes().subspan(24).first<16>());
  const auto header = quote.sub(chain->transportOffset).bytes();
  message.transportHeader.assign(header.begin(), header.end());
  return message;
}

}  // namespace

bool icmpChecksumValid(const NetworkPacket& packet) {
  const auto message = packet.transport();
  if (message.size() < kIcmpHeader) return false;
  if (packet.source.isV4()) return internetChecksum(message) == 0;
  return transportChecksumValid(packet.source, packet.destination, kProtocolIcmpV6, message);
}

bool isEchoRequest(const NetworkPacket& packet) {
  if (!isIcmpPacket(packet)) return false;
  const std::uint8_t type = packet.transportView().u8(0);
  return packet.source.isV4() ? type == kIcmpV4EchoRequest : type == kIcmpV6EchoRequest;
}

bool isIcmpError(const NetworkPacket& packet) {
  if (!isIcmpPacket(packet)) return false;
  const ByteView message = packet.transportView();
  if (message.empty()) return false;
  const std::uint8_t type = message.u8(0);
  if (packet.source.isV6()) return type < 128;
  return type == kIcmpV4DestinationUnreachable || type == kIcmpV4SourceQuench || type == kIcmpV4Redirect ||
         type == kIcmpV4TimeExceeded || type == kIcmpV4ParameterProblem;
}

std::optional<ControlMessage> parseIcmpError(const NetworkPacket& packet) {
  if (!isIcmpError(packet)) return std::nullopt;
  const ByteView message = packet.transportView();
  if (!message.has(0, kIcmpHeader)) return std::nullopt;
  const std::uint8_t type = message.u8(0);
  const std::uint8_t code = message.u8(1);
  const ByteView quote = message.sub(kIcmpHeader);
  std::optional<ControlMessage> control;
  using Kind = ControlMessage::Kind;
  if (packet.source.isV4()) {
    control = quotedV4(quote);
    if (!control) return std::nullopt;
    switch (type) {
      case kIcmpV4DestinationUnreachable:
        if (code == 3) {
          control->kind = Kind::portUnreachable;
        } else if (code == 2) {
          control->kind = Kind::protocolUnreachable;
        } else if (code == 4) {
          control->kind = Kind::packetTooBig;
          control->mtu = message.u16(6);
        } else {
          control->kind = Kind::hostUnreachable;
        }
        break;
      case kIcmpV4TimeExceeded: control->kind = Kind::timeExceeded; break;
      case kIcmpV4ParameterProblem: control->kind = Kind::parameterProblem; break;
      default: return std::nullopt;  // source quench and redirect are ignored
    }
  } else {
    control = quotedV6(quote);
    if (!control) return std::nullopt;
    switch (type) {
      case kIcmpV6DestinationUnreachable:
        control->kind = code == 4 ? Kind::portUnreachable : Kind::hostUnreachable;
        break;
      case kIcmpV6PacketTooBig:
        control->kind = Kind::packetTooBig;
        control->mtu = message.u32(4);
        break;
      case kIcmpV6TimeExceeded: control->kind = Kind::timeExceeded; break;
      case kIcmpV6ParameterProblem:
        control->kind = code == 1 ? Kind::protocolUnreachable : Kind::parameterProblem;
        break;
      default: return std::nullopt;
    }
  }
  return control;
}

std::optional<OutboundTransport> buildIcmpError(const NetworkPacket& offending, IcmpErrorKind kind,
                                                std::uint32_t mtu) {
  const IpAddress& from = offending.destination;
  const IpAddress& to = offending.source;
  if (to.isUnspecified() || to.isMulticastOrBroadcast()) return std::nullopt;
  if (from.isMulticastOrBroadcast() || from.isUnspecified()) return std::nullopt;
  if (isIcmpError(offending)) return std::nullopt;

  const bool v4 = from.isV4();
  const std::size_t limit = (v4 ? kIpv4ErrorLimit - kIpv4MinHeader : kIpv6ErrorLimit - kIpv6Header) - kIcmpHeader;
  const auto original = offending.data.bytes();
  const std::size_t quoted = std::min(limit, original.size());
  PacketBuffer message = PacketBuffer::zeroed(kIcmpHeader + quoted, PacketBuffer::kHeadroom);
  auto out = message.bytes();
  switch (kind) {
    case IcmpErrorKind::portUnreachable:
      store8(out, 0, v4 ? kIcmpV4DestinationUnreachable : kIcmpV6DestinationUnreachable);
      store8(out, 1, v4 ? 3 : 4);
      break;
    case IcmpErrorKind::protocolUnreachable:
      if (v4) {
        store8(out, 0, kIcmpV4DestinationUnreachable);
        store8(out, 1, 2);
      } else {
        // Parameter problem, unrecognised next header, pointing at the next header field
        // that named the protocol: the last header before the transport.
        store8(out, 0, kIcmpV6ParameterProblem);
        store8(out, 1, 1);
        store32(out, 4, offending.networkHeaderLength == kIpv6Header ? 6 : 0);
      }
      break;
    case IcmpErrorKind::fragmentationNeeded:
      if (v4) {
        store8(out, 0, kIcmpV4DestinationUnreachable);
        store8(out, 1, 4);
        store16(out, 6, static_cast<std::uint16_t>(std::min<std::uint32_t>(mtu, 0xffff)));
      } else {
        store8(out, 0, kIcmpV6PacketTooBig);
        store8(out, 1, 0);
        store32(out, 4, mtu);
      }
      break;
  }
  std::copy_n(original.begin(), quoted, out.begin() + kIcmpHeader);
  const std::uint16_t checksum =
      v4 ? internetChecksum(out) : transportChecksum(from, to, kProtocolIcmpV6, out);
  store16(out, 2, checksum);

  OutboundTransport packet;
  packet.source = from;
  packet.destination = to;
  packet.protocol = v4 ? kProtocolIcmpV4 : kProtocolIcmpV6;
  packet.payload = std::move(message);
  return packet;
}

}  // namespace korvel::netstack
