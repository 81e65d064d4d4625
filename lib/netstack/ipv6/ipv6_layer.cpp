#include "lib/netstack/ipv6/ipv6_layer.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv6/ipv6_extension_headers.h"
#include "lib/netstack/ipv6/ipv6_header.h"

#include <algorithm>

namespace korvel::netstack {

namespace {

NetworkPacket toNetworkPacket(const Ipv6Header& header, std::uint8_t protocol, std::size_t transportOffset,
                              PacketBuffer data, bool reassembled) {
  NetworkPacket packet;
  packet.source = header.source;
  packet.destination = header.destination;
  packet.protocol = protocol;
  packet.ttl = header.hopLimit;
  packet.trafficClass = header.trafficClass;
  packet.reassembled = reassembled;
  packet.networkHeaderLength = transportOffset;
  packet.data = std::move(data);
  return packet;
}

}  // namespace

Ipv6Layer::Ipv6Layer(ReassemblyOptions reassembly, StackCounters& counters)
    : _counters(counters), _reassembler(reassembly, false, kMaxIpPacket) {}

std::optional<NetworkPacket> Ipv6Layer::receive(PacketBuffer packet, time::MonoTime now) {
  auto header = parseIpv6Header(packet.view());
  if (!header || header->source.isMulticast()) {
    _counters.ip.malformed.add();
    return std::nullopt;
  }
  packet.truncate(kIpv6Header + header->payloadLength);
  auto chain = walkIpv6Headers(packet.view(), kIpv6Header, header->nextHeader, true);
  if (!chain) {
    _counters.ip.malformed.add();
    return std::nullopt;
  }
  if (!chain->fragment) {
    return toNetworkPacket(*header, chain->protocol, chain->transportOffset, std::move(packet), false);
  }

  _counters.ip.fragmentsReceived.add();
  const Ipv6FragmentHeader& fragment = *chain->fragment;
  const ByteView view = packet.view();
  if (fragment.fragmentOffset == 0 && !fragment.moreFragments) {
    // An atomic fragment (RFC 6946): a whole datagram, outside reassembly.
    auto inner = walkIpv6Headers(view, chain->transportOffset, fragment.nextHeader, false);
    if (!inner || inner->fragment) {
      _counters.ip.malformed.add();
      return std::nullopt;
    }
    return toNetworkPacket(*header, inner->protocol, inner->transportOffset, std::move(packet), false);
  }
  const FragmentKey key{header->source, header->destination, fragment.identification, 0};
  // The fixed header and the headers before the fragment header (the unfragmentable part)
  // lead the datagram; the first fragment's copy is kept.
  const auto before = _reassembler.counts();
  auto outcome = _reassembler.add(key, fragment.fragmentOffset, fragment.moreFragments,
                                  view.sub(chain->transportOffset), view.sub(0, fragment.headerOffset), now);
  const auto& after = _reassembler.counts();
  _counters.ip.fragmentsInvalid.add(after.invalid - before.invalid);
  _counters.ip.reassemblyMemoryDrops.add(after.memoryDrops - before.memoryDrops);
  if (outcome.kind != Reassembler::Outcome::Kind::complete) return std::nullopt;

  // Rebuild as one packet without the fragment header: the fixed header with the
  // fragment's next header chained in, then the reassembled data.
  const std::size_t unfragmentable = outcome.header.size();
  if (unfragmentable + outcome.payload.size() - kIpv6Header > kMaxIpPacket) {
    _counters.ip.fragmentsInvalid.add();
    return std::nullopt;
  }
  PacketBuffer whole = PacketBuffer::copyOf(outcome.header);
  whole.append(outcome.payload);
  auto bytes = whole.bytes();
  store16(bytes, 4, static_cast<std::uint16_t>(whole.size() - kIpv6Header));
  // The header that pointed at the fragment header now points at what followed it: the
  // fixed header's next header when nothing came between, else the last extension's.
  if (unfragmentable == kIpv6Header) {
    store8(bytes, 6, fragment.nextHeader);
  } else {
    // The chain before the fragment header was checked when the first fragment came.
    std::size_t at = kIpv6Header;
    std::uint8_t next = header->nextHeader;
    std::size_t lastNextField = 6;
    while (at + 1 < unfragmentable && next != kProtocolIpv6Fragment) {
      lastNextField = at;
      next = static_cast<std::uint8_t>(bytes[at]);
      at += (static_cast<std::size_t>(bytes[at + 1]) + 1) * 8;
    }
    store8(bytes, lastNextField, fragment.nextHeader);
  }
  auto inner = walkIpv6Headers(whole.view(), kIpv6Header, static_cast<std::uint8_t>(bytes[6]), true);
  if (!inner || inner->fragment) {
    _counters.ip.malformed.add();
    return std::nullopt;
  }
  _counters.ip.reassembled.add();
  Ipv6Header rebuilt = *header;
  rebuilt.payloadLength = static_cast<std::uint16_t>(whole.size() - kIpv6Header);
  return toNetworkPacket(rebuilt, inner->protocol, inner->transportOffset, std::move(whole), true);
}

runtime::Result<std::vector<PacketBuffer>> Ipv6Layer::send(OutboundTransport datagram, std::size_t mtu,
                                                           std::uint32_t identification) {
  const std::size_t payloadSize = datagram.payload.size();
  if (payloadSize > kMaxIpPacket) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "message too long");
  }
  Ipv6Header header;
  header.trafficClass = datagram.trafficClass;
  header.hopLimit = datagram.ttl;
  header.source = datagram.source;
  header.destination = datagram.destination;
  std::vector<PacketBuffer> packets;
  // A large segment with its facts goes whole: the device across the link cuts it.
  if (payloadSize + kIpv6Header <= mtu || datagram.payload.offload().gso != GsoType::none) {
    header.payloadLength = static_cast<std::uint16_t>(payloadSize);
    header.nextHeader = datagram.protocol;
    PacketBuffer packet = std::move(datagram.payload);
    writeIpv6Header(packet.prepend(kIpv6Header), header);
    packets.push_back(std::move(packet));
    return packets;
  }
  if (mtu < kIpv6Header + kIpv6FragmentHeader + 8) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "message too long");
  }
  const std::size_t step = (mtu - kIpv6Header - kIpv6FragmentHeader) / 8 * 8;
  const auto payload = datagram.payload.bytes();
  header.nextHeader = kProtocolIpv6Fragment;
  for (std::size_t offset = 0; offset < payloadSize; offset += step) {
    const std::size_t size = std::min(step, payloadSize - offset);
    const bool more = offset + size < payloadSize;
    header.payloadLength = static_cast<std::uint16_t>(kIpv6FragmentHeader + size);
    PacketBuffer fragment = PacketBuffer::zeroed(kIpv6Header + kIpv6FragmentHeader + size);
    auto out = fragment.bytes();
    writeIpv6Header(out, header);
    store8(out, kIpv6Header, datagram.protocol);
    store8(out, kIpv6Header + 1, 0);
    store16(out, kIpv6Header + 2, static_cast<std::uint16_t>(offset | (more ? 1 : 0)));
    store32(out, kIpv6Header + 4, identification);
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), size,
                out.begin() + kIpv6Header + kIpv6FragmentHeader);
    packets.push_back(std::move(fragment));
  }
  return packets;
}

}  // namespace korvel::netstack
