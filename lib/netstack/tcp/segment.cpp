#include "lib/netstack/tcp/segment.h"

#include "lib/netstack/buffer/byte_view.h"

#include <algorithm>

namespace korvel::netstack::tcp {

std::optional<TcpSegment> parseSegment(std::span<const std::byte> bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const std::size_t headerLength = (std::to_integer<std::size_t>(bytes[12]) >> 4) * 4;
  if (headerLength < kHeaderBytes || headerLength > bytes.size()) return std::nullopt;
  const ByteView v(bytes);
  TcpSegment s;
  s.header.sourcePort = v.u16(0);
  s.header.destinationPort = v.u16(2);
  s.header.seq = v.u32(4);
  s.header.ack = v.u32(8);
  s.header.flags = std::to_integer<std::uint8_t>(bytes[13]) & 0x3f;
  s.header.window = v.u16(14);
  s.header.urgent = v.u16(18);
  s.options = parseOptions(bytes.subspan(kHeaderBytes, headerLength - kHeaderBytes));
  s.payload = bytes.subspan(headerLength);
  return s;
}

PacketBuffer buildSegmentHeader(const TcpHeader& h, const TcpOptions& options, std::size_t payloadSize) {
  // The options are encoded into a buffer of this thread's that keeps its room, so that
  // building a segment allocates nothing but the segment.
  thread_local std::vector<std::byte> opts;
  opts.clear();
  appendOptions(opts, options);
  const std::size_t headerLength = kHeaderBytes + opts.size();
  // The payload's room is left as it is: the caller fills all of it.
  PacketBuffer out = PacketBuffer::uninitialized(headerLength + payloadSize, PacketBuffer::kHeadroom);
  auto b = out.bytes();
  std::fill_n(b.begin(), kHeaderBytes, std::byte{0});
  store16(b, 0, h.sourcePort);
  store16(b, 2, h.destinationPort);
  store32(b, 4, h.seq);
  store32(b, 8, h.ack);
  store8(b, 12, static_cast<std::uint8_t>((headerLength / 4) << 4));
  store8(b, 13, h.flags);
  store16(b, 14, h.window);
  store16(b, 18, h.urgent);
  std::copy(opts.begin(), opts.end(), b.begin() + kHeaderBytes);
  return out;
}

PacketBuffer buildSegment(const TcpHeader& h, const TcpOptions& options, std::span<const std::byte> payload) {
  PacketBuffer out = buildSegmentHeader(h, options, payload.size());
  auto b = out.bytes();
  std::copy(payload.begin(), payload.end(), b.end() - static_cast<std::ptrdiff_t>(payload.size()));
  return out;
}

}  // namespace korvel::netstack::tcp
