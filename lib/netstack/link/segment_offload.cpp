#include "lib/netstack/link/segment_offload.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/protocol_numbers.h"

#include <algorithm>
#include <cstring>

namespace korvel::netstack {

namespace {

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10, kUrg = 0x20, kCwr = 0x80;
constexpr std::size_t kTcpChecksumOffset = 16;
constexpr std::size_t kUdpChecksumOffset = 6;
constexpr std::size_t kUdpHeader = 8;

bool isV6(std::span<const std::byte> packet) { return ByteView(packet).u8(0) >> 4 == 6; }

IpAddress sourceOf(std::span<const std::byte> packet) {
  return isV6(packet) ? IpAddress::fromV6Bytes(packet.subspan(8).first<16>())
                      : IpAddress::fromV4Bytes(packet.subspan(12).first<4>());
}
IpAddress destinationOf(std::span<const std::byte> packet) {
  return isV6(packet) ? IpAddress::fromV6Bytes(packet.subspan(24).first<16>())
                      : IpAddress::fromV4Bytes(packet.subspan(16).first<4>());
}

// Sets the IP header's length fields (and the IPv4 header checksum) for `total` bytes.
void setIpLength(std::span<std::byte> packet, std::size_t ipHeader, std::size_t total) {
  if (isV6(packet)) {
    store16(packet, 4, static_cast<std::uint16_t>(total - kIpv6Header));
    return;
  }
  store16(packet, 2, static_cast<std::uint16_t>(total));
  store16(packet, 10, 0);
  store16(packet, 10, internetChecksum(packet.first(ipHeader)));
}

// The pseudo-header's folded sum for a transport of `length` bytes: what an open
// checksum field holds.
std::uint16_t openChecksum(std::span<const std::byte> packet, std::uint8_t protocol, std::size_t length) {
  return pseudoHeaderChecksum(sourceOf(packet), destinationOf(packet), protocol, static_cast<std::uint32_t>(length))
      .sum();
}

// Fills the whole transport checksum of a packet whose transport starts at `at`.
void fillChecksum(std::span<std::byte> packet, const TransportAt& at) {
  const std::size_t field = at.protocol == kProtocolTcp ? kTcpChecksumOffset : kUdpChecksumOffset;
  auto transport = packet.subspan(at.offset);
  store16(transport, field, 0);
  std::uint16_t sum = transportChecksum(sourceOf(packet), destinationOf(packet), at.protocol, transport);
  if (at.protocol == kProtocolUdp && sum == 0) sum = 0xffff;
  store16(transport, field, sum);
}

std::size_t tcpHeaderLength(std::span<const std::byte> packet, std::size_t at) {
  return static_cast<std::size_t>(ByteView(packet).u8(at + 12) >> 4) * 4;
}

}  // namespace

std::optional<TransportAt> locateTransport(std::span<const std::byte> packet) {
  const ByteView view(packet);
  TransportAt at;
  const std::uint8_t version = view.u8(0) >> 4;
  if (version == 4) {
    if (!view.has(0, kIpv4MinHeader)) return std::nullopt;
    at.offset = static_cast<std::size_t>(view.u8(0) & 0x0f) * 4;
    if (at.offset < kIpv4MinHeader || view.u16(2) != packet.size()) return std::nullopt;
    if ((view.u16(6) & 0x3fff) != 0) return std::nullopt;  // a fragment
    at.protocol = view.u8(9);
  } else if (version == 6) {
    if (!view.has(0, kIpv6Header) || kIpv6Header + view.u16(4) != packet.size()) return std::nullopt;
    at.offset = kIpv6Header;
    at.protocol = view.u8(6);
  } else {
    return std::nullopt;
  }
  if (at.protocol == kProtocolTcp) {
    if (!view.has(at.offset, 20)) return std::nullopt;
    const std::size_t header = tcpHeaderLength(packet, at.offset);
    if (header < 20 || !view.has(at.offset, header)) return std::nullopt;
  } else if (at.protocol == kProtocolUdp) {
    if (!view.has(at.offset, kUdpHeader)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return at;
}

bool isBareAcknowledgment(std::span<const std::byte> packet) {
  const auto at = locateTransport(packet);
  if (!at || at->protocol != kProtocolTcp) return false;
  const std::uint8_t flags = ByteView(packet).u8(at->offset + 13);
  if ((flags & kAck) == 0 || (flags & (kFin | kSyn | kRst)) != 0) return false;
  return at->offset + tcpHeaderLength(packet, at->offset) == packet.size();
}

bool completeChecksum(std::span<std::byte> packet, const PacketOffload& offload) {
  if (!offload.needsChecksum) return true;
  const std::size_t start = offload.checksumStart;
  const std::size_t field = start + offload.checksumOffset;
  if (start >= packet.size() || field + 2 > packet.size()) return false;
  Checksum sum;
  sum.add(packet.subspan(start));
  std::uint16_t value = sum.finish();
  // Only UDP tells 0 apart ("no checksum"): a sum of 0 is sent as its other form.
  if (offload.checksumOffset == kUdpChecksumOffset && value == 0) value = 0xffff;
  store16(packet, field, value);
  return true;
}

bool segmentLarge(std::span<const std::byte> packet, const PacketOffload& offload, std::vector<PacketBuffer>& out) {
  const auto at = locateTransport(packet);
  if (offload.gso == GsoType::none) {
    PacketBuffer whole = PacketBuffer::copyOf(packet);
    if (!completeChecksum(whole.bytes(), offload)) return false;
    out.push_back(std::move(whole));
    return true;
  }
  if (!at || offload.gsoSize == 0) return false;
  const bool tcp = offload.gso == GsoType::tcpV4 || offload.gso == GsoType::tcpV6;
  if (tcp != (at->protocol == kProtocolTcp)) return false;
  if (tcp && (offload.gso == GsoType::tcpV6) != isV6(packet)) return false;
  const std::size_t headers = at->offset + (tcp ? tcpHeaderLength(packet, at->offset) : kUdpHeader);
  if (headers > packet.size()) return false;
  const std::size_t payload = packet.size() - headers;
  const std::size_t step = offload.gsoSize;
  const ByteView view(packet);
  const std::uint32_t seq = tcp ? view.u32(at->offset + 4) : 0;
  const std::uint8_t flags = tcp ? view.u8(at->offset + 13) : 0;
  const std::uint16_t id = isV6(packet) ? 0 : view.u16(4);
  std::size_t index = 0;
  for (std::size_t done = 0; done < payload || (payload == 0 && index == 0); done += step, ++index) {
    const std::size_t piece = std::min(step, payload - done);
    PacketBuffer segment = PacketBuffer::uninitialized(headers + piece, PacketBuffer::kHeadroom);
    auto bytes = segment.bytes();
    std::memcpy(bytes.data(), packet.data(), headers);
    std::memcpy(bytes.data() + headers, packet.data() + headers + done, piece);
    auto transport = bytes.subspan(at->offset);
    if (tcp) {
      store32(transport, 4, seq + static_cast<std::uint32_t>(done));
      std::uint8_t pieceFlags = flags;
      if (done + piece < payload) pieceFlags &= static_cast<std::uint8_t>(~(kFin | kPsh));
      if (index > 0) pieceFlags &= static_cast<std::uint8_t>(~kCwr);
      store8(transport, 13, pieceFlags);
    } else {
      store16(transport, 4, static_cast<std::uint16_t>(kUdpHeader + piece));
    }
    if (!isV6(packet)) store16(bytes, 4, static_cast<std::uint16_t>(id + index));
    setIpLength(bytes, at->offset, bytes.size());
    fillChecksum(bytes, *at);
    out.push_back(std::move(segment));
    if (payload == 0) break;
  }
  return true;
}

namespace {

// What a packet contributes to a run of large-segment merging.
struct Piece {
  std::size_t ipHeader = 0;
  std::size_t headers = 0;  // IP and TCP
  std::size_t payload = 0;
  std::uint32_t seq = 0;
  std::uint8_t flags = 0;
};

std::optional<Piece> tcpPiece(std::span<const std::byte> packet) {
  const auto at = locateTransport(packet);
  if (!at || at->protocol != kProtocolTcp) return std::nullopt;
  Piece piece;
  piece.ipHeader = at->offset;
  piece.headers = at->offset + tcpHeaderLength(packet, at->offset);
  piece.payload = packet.size() - piece.headers;
  const ByteView view(packet);
  piece.seq = view.u32(at->offset + 4);
  piece.flags = view.u8(at->offset + 13);
  if (piece.payload == 0 || (piece.flags & (kFin | kSyn | kRst | kUrg | kCwr)) != 0 || (piece.flags & kAck) == 0) {
    return std::nullopt;
  }
  return piece;
}

// True when `next` has the headers of `first` but for what each piece has of its own: the
// IP length, identification and header checksum, the sequence number, PSH, the checksum.
bool sameHeaders(std::span<const std::byte> first, const Piece& a, std::span<const std::byte> next, const Piece& b) {
  if (a.headers != b.headers || a.ipHeader != b.ipHeader) return false;
  const auto equal = [&](std::size_t from, std::size_t to) {
    return std::memcmp(first.data() + from, next.data() + from, to - from) == 0;
  };
  const std::size_t t = a.ipHeader;
  if (isV6(first)) {
    if (!equal(0, 4) || !equal(6, kIpv6Header)) return false;
  } else if (!equal(0, 2) || !equal(6, 10) || !equal(12, a.ipHeader)) {
    return false;
  }
  // Ports; acknowledgment and data offset; the window and urgent pointer; the options.
  return equal(t, t + 4) && equal(t + 8, t + 13) && equal(t + 14, t + 16) && equal(t + 18, a.headers);
}

}  // namespace

std::vector<LargeSegmentRun> planLargeSegments(std::span<const std::span<const std::byte>> packets,
                                               std::size_t maxSize) {
  std::vector<LargeSegmentRun> runs;
  runs.reserve(packets.size());
  std::size_t i = 0;
  while (i < packets.size()) {
    LargeSegmentRun run;
    run.first = i;
    run.size = packets[i].size();
    const auto first = tcpPiece(packets[i]);
    if (first && (first->flags & kPsh) == 0) {
      std::uint32_t nextSeq = first->seq + static_cast<std::uint32_t>(first->payload);
      std::size_t j = i + 1;
      for (; j < packets.size(); ++j) {
        const auto piece = tcpPiece(packets[j]);
        if (!piece || piece->seq != nextSeq || piece->payload > first->payload) break;
        if ((piece->flags & ~kPsh) != first->flags) break;  // every piece gets the first's flags
        if (run.size + piece->payload > maxSize || !sameHeaders(packets[i], *first, packets[j], *piece)) break;
        run.size += piece->payload;
        nextSeq += static_cast<std::uint32_t>(piece->payload);
        ++run.count;
        // A short piece or a push ends the run: only the last piece may be either.
        if (piece->payload < first->payload || (piece->flags & kPsh) != 0) {
          ++j;
          break;
        }
      }
      if (run.count > 1) {
        run.offload.gso = isV6(packets[i]) ? GsoType::tcpV6 : GsoType::tcpV4;
        run.offload.gsoSize = static_cast<std::uint16_t>(first->payload);
        run.offload.needsChecksum = true;
        run.offload.checksumStart = static_cast<std::uint16_t>(first->ipHeader);
        run.offload.checksumOffset = kTcpChecksumOffset;
      }
    }
    runs.push_back(run);
    i += run.count;
  }
  return runs;
}

void writeLargeSegment(const LargeSegmentRun& run, std::span<const std::span<const std::byte>> packets,
                       std::span<std::byte> out) {
  const auto head = packets[run.first];
  if (run.count == 1) {
    std::memcpy(out.data(), head.data(), head.size());
    return;
  }
  const std::size_t ipHeader = run.offload.checksumStart;
  const std::size_t headers = ipHeader + tcpHeaderLength(head, ipHeader);
  std::memcpy(out.data(), head.data(), headers);
  std::size_t at = headers;
  for (std::size_t k = 0; k < run.count; ++k) {
    const auto piece = packets[run.first + k];
    std::memcpy(out.data() + at, piece.data() + headers, piece.size() - headers);
    at += piece.size() - headers;
  }
  auto merged = out.first(run.size);
  const auto last = packets[run.first + run.count - 1];
  auto tcp = merged.subspan(ipHeader);
  store8(tcp, 13, static_cast<std::uint8_t>(ByteView(head).u8(ipHeader + 13) | (ByteView(last).u8(ipHeader + 13) & kPsh)));
  setIpLength(merged, ipHeader, merged.size());
  store16(tcp, kTcpChecksumOffset, openChecksum(merged, kProtocolTcp, merged.size() - ipHeader));
}

std::size_t mergeLargeSegments(std::vector<PacketBuffer>& packets, std::size_t maxSize) {
  if (packets.size() < 2) return 0;
  std::vector<std::span<const std::byte>> views;
  views.reserve(packets.size());
  // A packet with facts of its own (a large segment the stack built) stays as it is: its
  // empty view makes it a run of one.
  for (const auto& packet : packets) {
    views.push_back(packet.offload().plain() ? packet.bytes() : std::span<const std::byte>{});
  }
  const auto runs = planLargeSegments(views, maxSize);
  if (runs.size() == packets.size()) return 0;
  std::vector<PacketBuffer> out;
  out.reserve(runs.size());
  for (const auto& run : runs) {
    if (run.count == 1) {
      out.push_back(std::move(packets[run.first]));
      continue;
    }
    PacketBuffer merged = PacketBuffer::uninitialized(run.size, PacketBuffer::kHeadroom);
    writeLargeSegment(run, views, merged.bytes());
    merged.setOffload(run.offload);
    out.push_back(std::move(merged));
  }
  const std::size_t mergedAway = packets.size() - out.size();
  packets = std::move(out);
  return mergedAway;
}

}  // namespace korvel::netstack
