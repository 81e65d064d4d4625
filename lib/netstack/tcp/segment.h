#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/tcp/tcp_options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel::netstack::tcp {

namespace flag {
inline constexpr std::uint8_t fin = 0x01;
inline constexpr std::uint8_t syn = 0x02;
inline constexpr std::uint8_t rst = 0x04;
inline constexpr std::uint8_t psh = 0x08;
inline constexpr std::uint8_t ack = 0x10;
inline constexpr std::uint8_t urg = 0x20;
}  // namespace flag

inline constexpr std::size_t kHeaderBytes = 20;

// The fixed fields of a TCP header.
struct TcpHeader {
  std::uint16_t sourcePort = 0;
  std::uint16_t destinationPort = 0;
  std::uint32_t seq = 0;
  std::uint32_t ack = 0;
  std::uint8_t flags = 0;
  std::uint16_t window = 0;
  std::uint16_t urgent = 0;

  bool has(std::uint8_t f) const { return (flags & f) != 0; }
};

// A parsed segment; `payload` points into the bytes it was parsed from.
struct TcpSegment {
  TcpHeader header;
  TcpOptions options;
  std::span<const std::byte> payload;
  // The received packet those bytes lie in, when the receiver may take its block (the
  // packet is delivered and nobody reads it afterwards): in-order data is then queued
  // where it lies instead of being copied. Null for bytes the receiver must copy.
  PacketBuffer* packet = nullptr;

  // Sequence space the segment takes: its payload plus one for SYN and one for FIN.
  std::uint32_t seqLength() const {
    return static_cast<std::uint32_t>(payload.size()) + (header.has(flag::syn) ? 1 : 0) +
           (header.has(flag::fin) ? 1 : 0);
  }
};

// Parses the TCP header, options and payload. Nothing for a segment shorter than its header,
// a data offset below 5 or past the end. The checksum is the network layer's to verify.
std::optional<TcpSegment> parseSegment(std::span<const std::byte> bytes);

// Writes header, options and payload, with PacketBuffer::kHeadroom in front and the
// checksum field left zero for the network layer to fill (it knows the pseudo-header).
PacketBuffer buildSegment(const TcpHeader& header, const TcpOptions& options,
                                    std::span<const std::byte> payload);
// The same with room for `payloadSize` bytes of payload that the caller must fill in place
// (the last payloadSize bytes of the buffer, left unwritten here), so that payload is
// written only once.
PacketBuffer buildSegmentHeader(const TcpHeader& header, const TcpOptions& options, std::size_t payloadSize);

// Offset of the checksum field in the header.
inline constexpr std::size_t kChecksumOffset = 16;

}  // namespace korvel::netstack::tcp
