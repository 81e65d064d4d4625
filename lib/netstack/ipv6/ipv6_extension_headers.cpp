#include "lib/netstack/ipv6/ipv6_extension_headers.h"

#include "lib/netstack/ip/protocol_numbers.h"

namespace korvel::netstack {

namespace {

// Checks the TLV options of a hop-by-hop or destination options header (RFC 8200 4.2):
// pad options and router alert are understood; an unknown option is skipped when the two
// high bits of its type are 00 and makes the packet unacceptable otherwise.
bool optionsAcceptable(ByteView options) {
  std::size_t at = 0;
  while (at < options.size()) {
    const std::uint8_t type = options.u8(at);
    if (type == 0) {  // Pad1
      ++at;
      continue;
    }
    if (!options.has(at, 2)) return false;
    const std::size_t length = options.u8(at + 1);
    if (!options.has(at + 2, length)) return false;
    const bool known = type == 1 /* PadN */ || type == 5 /* router alert */;
    if (!known && (type >> 6) != 0) return false;
    at += 2 + length;
  }
  return true;
}

}  // namespace

std::optional<Ipv6HeaderChain> walkIpv6Headers(ByteView packet, std::size_t offset, std::uint8_t nextHeader,
                                               bool hopByHopAllowed) {
  bool first = true;
  // Each extension header takes at least 8 bytes, so the walk ends; the bound only guards
  // against pathological chains of empty options.
  for (int guard = 0; guard < 64; ++guard) {
    switch (nextHeader) {
      case kProtocolHopByHop:
        if (!(first && hopByHopAllowed)) return std::nullopt;
        [[fallthrough]];
      case kProtocolIpv6DestinationOptions: {
        if (!packet.has(offset, 8)) return std::nullopt;
        const std::size_t length = (static_cast<std::size_t>(packet.u8(offset + 1)) + 1) * 8;
        if (!packet.has(offset, length)) return std::nullopt;
        if (!optionsAcceptable(packet.sub(offset + 2, length - 2))) return std::nullopt;
        nextHeader = packet.u8(offset);
        offset += length;
        break;
      }
      case kProtocolIpv6Routing: {
        if (!packet.has(offset, 8)) return std::nullopt;
        const std::size_t length = (static_cast<std::size_t>(packet.u8(offset + 1)) + 1) * 8;
        if (!packet.has(offset, length)) return std::nullopt;
        if (packet.u8(offset + 3) != 0) return std::nullopt;  // segments left: not for us
        nextHeader = packet.u8(offset);
        offset += length;
        break;
      }
      case kProtocolIpv6Fragment: {
        if (!packet.has(offset, 8)) return std::nullopt;
        Ipv6FragmentHeader fragment;
        fragment.headerOffset = offset;
        fragment.nextHeader = packet.u8(offset);
        const std::uint16_t offsetFlags = packet.u16(offset + 2);
        fragment.fragmentOffset = static_cast<std::uint16_t>(offsetFlags & 0xfff8);
        fragment.moreFragments = (offsetFlags & 1) != 0;
        fragment.identification = packet.u32(offset + 4);
        Ipv6HeaderChain chain;
        chain.protocol = fragment.nextHeader;
        chain.transportOffset = offset + 8;
        chain.fragment = fragment;
        return chain;
      }
      case kProtocolIpv6NoNext:
        return std::nullopt;
      default: {
        Ipv6HeaderChain chain;
        chain.protocol = nextHeader;
        chain.transportOffset = offset;
        return chain;
      }
    }
    first = false;
  }
  return std::nullopt;
}

}  // namespace korvel::netstack
