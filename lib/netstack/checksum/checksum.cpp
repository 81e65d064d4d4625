#include "lib/netstack/checksum/checksum.h"

namespace korvel::netstack {

void Checksum::add(std::span<const std::byte> bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  const auto at = [&](std::size_t k) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[k])); };
  if (n == 0) return;
  if (_odd) {
    // Complete the word begun by the previous piece: this byte is its low half.
    _acc += at(0);
    _odd = false;
    i = 1;
  }
  // Pairs of bytes; the 64-bit accumulator cannot overflow for any packet-sized input.
  std::uint64_t acc = 0;
  for (; i + 1 < n; i += 2) acc += (at(i) << 8) | at(i + 1);
  _acc += acc;
  if (i < n) {
    _acc += at(i) << 8;
    _odd = true;
  }
}

std::uint16_t Checksum::sum() const {
  std::uint64_t s = _acc;
  while (s >> 16) s = (s & 0xffff) + (s >> 16);
  return static_cast<std::uint16_t>(s);
}

std::uint16_t internetChecksum(std::span<const std::byte> bytes) {
  Checksum sum;
  sum.add(bytes);
  return sum.finish();
}

Checksum pseudoHeaderChecksum(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                              std::uint32_t length) {
  Checksum sum;
  sum.add(source.bytes());
  sum.add(destination.bytes());
  if (source.isV4()) {
    sum.addU16(protocol);
    sum.addU16(static_cast<std::uint16_t>(length));
  } else {
    sum.addU32(length);
    sum.addU16(protocol);
  }
  return sum;
}

std::uint16_t transportChecksum(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                                std::span<const std::byte> segment) {
  Checksum sum = pseudoHeaderChecksum(source, destination, protocol, static_cast<std::uint32_t>(segment.size()));
  sum.add(segment);
  return sum.finish();
}

bool transportChecksumValid(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                            std::span<const std::byte> segment) {
  Checksum sum = pseudoHeaderChecksum(source, destination, protocol, static_cast<std::uint32_t>(segment.size()));
  sum.add(segment);
  return sum.sum() == 0xffff;
}

}  // namespace korvel::netstack
