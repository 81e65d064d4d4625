#include "lib/netstack/ipv4/ipv4_layer.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"

#include <algorithm>

namespace korvel::netstack {

namespace {

NetworkPacket toNetworkPacket(const Ipv4Header& header, PacketBuffer data, bool reassembled) {
  NetworkPacket packet;
  packet.source = header.source;
  packet.destination = header.destination;
  packet.protocol = header.protocol;
  packet.ttl = header.ttl;
  packet.trafficClass = header.tos;
  packet.reassembled = reassembled;
  packet.networkHeaderLength = header.headerLength;
  packet.data = std::move(data);
  return packet;
}

}  // namespace

Ipv4Layer::Ipv4Layer(ReassemblyOptions reassembly, StackCounters& counters)
    : _counters(counters), _reassembler(reassembly, true, kMaxIpPacket - kIpv4MinHeader) {}

std::optional<NetworkPacket> Ipv4Layer::receive(PacketBuffer packet, time::MonoTime now) {
  auto header = parseIpv4Header(packet.view());
  if (!header || header->source.isMulticastOrBroadcast()) {
    _counters.ip.malformed.add();
    return std::nullopt;
  }
  packet.truncate(header->totalLength);  // link padding
  if (!header->isFragment()) return toNetworkPacket(*header, std::move(packet), false);

  _counters.ip.fragmentsReceived.add();
  const ByteView view = packet.view();
  const FragmentKey key{header->source, header->destination, header->identification, header->protocol};
  const auto before = _reassembler.counts();
  auto outcome = _reassembler.add(key, header->fragmentOffset, header->moreFragments,
                                  view.sub(header->headerLength), view.sub(0, header->headerLength), now);
  const auto& after = _reassembler.counts();
  _counters.ip.fragmentsInvalid.add(after.invalid - before.invalid);
  _counters.ip.reassemblyMemoryDrops.add(after.memoryDrops - before.memoryDrops);
  if (outcome.kind != Reassembler::Outcome::Kind::complete) return std::nullopt;

  // The header of the first fragment, with the whole datagram's length and no fragment
  // fields, leads the reassembled datagram.
  const std::size_t headerLength = outcome.header.size();
  const std::size_t total = headerLength + outcome.payload.size();
  if (total > kMaxIpPacket || headerLength < kIpv4MinHeader) {
    _counters.ip.fragmentsInvalid.add();
    return std::nullopt;
  }
  PacketBuffer whole = PacketBuffer::copyOf(outcome.header);
  whole.append(outcome.payload);
  auto bytes = whole.bytes();
  const bool dontFragment = (ByteView(bytes).u16(6) & 0x4000) != 0;
  store16(bytes, 2, static_cast<std::uint16_t>(total));
  store16(bytes, 6, dontFragment ? 0x4000 : 0);
  store16(bytes, 10, 0);
  store16(bytes, 10, internetChecksum(bytes.first(headerLength)));
  auto first = parseIpv4Header(whole.view());
  if (!first) return std::nullopt;  // cannot happen: the header was checked when it came
  _counters.ip.reassembled.add();
  return toNetworkPacket(*first, std::move(whole), true);
}

runtime::Result<std::vector<PacketBuffer>> Ipv4Layer::send(OutboundTransport datagram, std::size_t mtu,
                                                           std::uint16_t identification) {
  const std::size_t payloadSize = datagram.payload.size();
  if (payloadSize + kIpv4MinHeader > kMaxIpPacket) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "message too long");
  }
  Ipv4Header header;
  header.tos = datagram.trafficClass;
  header.ttl = datagram.ttl;
  header.protocol = datagram.protocol;
  header.source = datagram.source;
  header.destination = datagram.destination;
  header.dontFragment = datagram.dontFragment;
  header.identification = identification;
  std::vector<PacketBuffer> packets;
  // A large segment with its facts goes whole: the device across the link cuts it.
  if (payloadSize + kIpv4MinHeader <= mtu || datagram.payload.offload().gso != GsoType::none) {
    header.totalLength = static_cast<std::uint16_t>(payloadSize + kIpv4MinHeader);
    PacketBuffer packet = std::move(datagram.payload);
    writeIpv4Header(packet.prepend(kIpv4MinHeader), header);
    packets.push_back(std::move(packet));
    return packets;
  }
  if (datagram.dontFragment || mtu < kIpv4MinHeader + 8) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "message too long");
  }
  // Every fragment but the last carries a multiple of 8 bytes.
  const std::size_t step = (mtu - kIpv4MinHeader) / 8 * 8;
  const auto payload = datagram.payload.bytes();
  for (std::size_t offset = 0; offset < payloadSize; offset += step) {
    const std::size_t size = std::min(step, payloadSize - offset);
    header.fragmentOffset = static_cast<std::uint16_t>(offset);
    header.moreFragments = offset + size < payloadSize;
    header.totalLength = static_cast<std::uint16_t>(size + kIpv4MinHeader);
    PacketBuffer fragment = PacketBuffer::zeroed(kIpv4MinHeader + size);
    auto out = fragment.bytes();
    writeIpv4Header(out, header);
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), size, out.begin() + kIpv4MinHeader);
    packets.push_back(std::move(fragment));
  }
  return packets;
}

}  // namespace korvel::netstack
