#include "lib/netstack/link/segment_coalescer.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/ipv4/ipv4_header.h"

#include <cstring>
#include <optional>
#include <unordered_map>

namespace korvel::netstack {

namespace {

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10, kUrg = 0x20;

// What the coalescer needs of one packet.
struct Segment {
  TransportEndpointId flow;
  std::size_t ipHeader = 0;
  std::size_t tcpHeader = 0;
  std::uint32_t seq = 0;
  std::uint32_t ack = 0;
  std::uint16_t window = 0;
  std::uint8_t flags = 0;
  std::size_t payload = 0;
  // The folded sum of the payload alone, kept from verifying the checksum so that a
  // merged segment's checksum needs no second pass over its bytes.
  std::uint16_t payloadSum = 0;
  bool candidate = false;  // a plain data segment that may be merged
};

// Sums the segment once: pseudo-header and TCP header, then the payload on its own (its
// sum is kept in `segment`). Records the verdict on the packet; true when it is right.
bool verifyChecksum(PacketBuffer& packet, const IpAddress& source, const IpAddress& destination, ByteView tcp,
                    Segment& segment) {
  Checksum sum = pseudoHeaderChecksum(source, destination, kProtocolTcp, static_cast<std::uint32_t>(tcp.size()));
  sum.add(tcp.bytes().first(segment.tcpHeader));
  Checksum payload;
  payload.add(tcp.bytes().subspan(segment.tcpHeader));
  segment.payloadSum = payload.sum();
  sum.addPiece(segment.payloadSum, segment.payload);
  const bool valid = sum.sum() == 0xffff;
  packet.setTransportChecksum(valid ? TransportChecksum::verified : TransportChecksum::failed);
  return valid;
}

// The TCP flow and fields of a packet, when it is a TCP packet the coalescer understands.
// A plain data segment's checksum is verified here (and the verdict recorded on the
// packet); other segments are left to the transport.
std::optional<Segment> inspect(PacketBuffer& packet) {
  const ByteView view = packet.view();
  Segment segment;
  IpAddress source, destination;
  bool plainIp = true;
  const std::uint8_t version = view.u8(0) >> 4;
  if (version == 4) {
    auto header = parseIpv4Header(view);
    if (!header || header->protocol != kProtocolTcp || header->isFragment()) return std::nullopt;
    if (header->totalLength != view.size()) return std::nullopt;
    segment.ipHeader = header->headerLength;
    source = header->source;
    destination = header->destination;
    plainIp = header->headerLength == kIpv4MinHeader;  // options: never merged
  } else if (version == 6) {
    if (!view.has(0, kIpv6Header) || view.u8(6) != kProtocolTcp) return std::nullopt;
    if (kIpv6Header + view.u16(4) != view.size()) return std::nullopt;
    segment.ipHeader = kIpv6Header;
    source = IpAddress::fromV6Bytes(view.bytes().subspan(8).first<16>());
    destination = IpAddress::fromV6Bytes(view.bytes().subspan(24).first<16>());
  } else {
    return std::nullopt;
  }
  const ByteView tcp = view.sub(segment.ipHeader);
  if (!tcp.has(0, 20)) return std::nullopt;
  segment.flow = {destination, tcp.u16(2), source, tcp.u16(0)};
  segment.tcpHeader = static_cast<std::size_t>(tcp.u8(12) >> 4) * 4;
  if (segment.tcpHeader < 20 || !tcp.has(0, segment.tcpHeader)) return std::nullopt;
  segment.seq = tcp.u32(4);
  segment.ack = tcp.u32(8);
  segment.flags = tcp.u8(13);
  segment.window = tcp.u16(14);
  segment.payload = tcp.size() - segment.tcpHeader;
  const bool plainFlags = (segment.flags & (kFin | kSyn | kRst | kUrg)) == 0 && (segment.flags & kAck) != 0;
  // A segment whose checksum the sending device left open has no sum to verify or to
  // build on: it passes as it is.
  const bool summable = packet.transportChecksum() != TransportChecksum::partial;
  segment.candidate = plainIp && plainFlags && summable && segment.payload > 0 && (tcp.u8(12) & 0x0f) == 0 &&
                      verifyChecksum(packet, source, destination, tcp, segment);
  return segment;
}

// A segment being grown, at its place in the output.
struct Growing {
  std::size_t index = 0;
  Segment first;
  std::uint32_t nextSeq = 0;
  std::size_t merges = 0;
  bool pushed = false;
  // The running sum of the payloads merged so far, from their kept sums.
  Checksum payload;
};

bool sameOptions(const PacketBuffer& a, const Segment& sa, const PacketBuffer& b, const Segment& sb) {
  if (sa.tcpHeader != sb.tcpHeader) return false;
  return std::memcmp(a.bytes().data() + sa.ipHeader + 20, b.bytes().data() + sb.ipHeader + 20, sa.tcpHeader - 20) ==
         0;
}

// Rewrites lengths and checksums of a grown segment. Its TCP checksum comes from the
// header and the payloads' kept sums: no byte of payload is summed a second time. The
// segment stays marked verified (every piece was).
void finish(PacketBuffer& packet, const Growing& g) {
  const Segment& first = g.first;
  auto bytes = packet.bytes();
  if (first.flow.isV6()) {
    store16(bytes, 4, static_cast<std::uint16_t>(bytes.size() - kIpv6Header));
  } else {
    store16(bytes, 2, static_cast<std::uint16_t>(bytes.size()));
    store16(bytes, 10, 0);
    store16(bytes, 10, internetChecksum(bytes.first(kIpv4MinHeader)));
  }
  auto tcp = bytes.subspan(first.ipHeader);
  store16(tcp, 16, 0);
  Checksum sum = pseudoHeaderChecksum(first.flow.remoteAddress, first.flow.localAddress, kProtocolTcp,
                                      static_cast<std::uint32_t>(tcp.size()));
  sum.add(tcp.first(first.tcpHeader));
  sum.addPiece(g.payload.sum(), tcp.size() - first.tcpHeader);
  store16(tcp, 16, sum.finish());
}

}  // namespace

std::vector<PacketBuffer> coalesceSegments(std::vector<PacketBuffer> batch, std::size_t& merged) {
  merged = 0;
  if (batch.size() < 2) return batch;
  std::vector<PacketBuffer> out;
  out.reserve(batch.size());
  std::vector<Growing> grown;
  std::unordered_map<TransportEndpointId, std::size_t, TransportEndpointIdHash> open;  // flow -> grown index

  for (auto& packet : batch) {
    auto segment = inspect(packet);
    if (!segment) {
      out.push_back(std::move(packet));
      continue;
    }
    auto it = open.find(segment->flow);
    if (segment->candidate && it != open.end()) {
      Growing& g = grown[it->second];
      PacketBuffer& target = out[g.index];
      const bool fits = target.size() + segment->payload <= kMaxIpPacket;
      if (!g.pushed && fits && segment->seq == g.nextSeq && segment->ack == g.first.ack &&
          segment->window == g.first.window && sameOptions(target, g.first, packet, *segment)) {
        // Grown once, in place after that, into a block no larger than the largest packet
        // (it goes up the stack, where no header is prepended).
        if (g.merges == 0) target.reserve(kMaxIpPacket, 0);
        target.append(packet.bytes().subspan(segment->ipHeader + segment->tcpHeader));
        g.payload.addPiece(segment->payloadSum, segment->payload);
        g.nextSeq += static_cast<std::uint32_t>(segment->payload);
        ++g.merges;
        ++merged;
        if (segment->flags & kPsh) {
          // The last segment of a push: carry its PSH and take no more behind it.
          auto flags = target.bytes().subspan(g.first.ipHeader + 13, 1);
          flags[0] |= std::byte{kPsh};
          g.pushed = true;
        }
        continue;
      }
    }
    if (it != open.end()) open.erase(it);  // the flow's run ends here, order is kept
    if (segment->candidate) {
      Growing g;
      g.index = out.size();
      g.first = *segment;
      g.nextSeq = segment->seq + static_cast<std::uint32_t>(segment->payload);
      g.pushed = (segment->flags & kPsh) != 0;
      g.payload.addPiece(segment->payloadSum, segment->payload);
      open.emplace(segment->flow, grown.size());
      grown.push_back(g);
    }
    out.push_back(std::move(packet));
  }
  for (const Growing& g : grown) {
    if (g.merges > 0) finish(out[g.index], g);
  }
  return out;
}

}  // namespace korvel::netstack
