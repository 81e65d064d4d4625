#include "lib/netstack/checksum/checksum.h"

#include <bit>
#include <cstring>

namespace korvel::netstack {

namespace {

// The one's-complement sum of the 16-bit words of `n` bytes (n even) read in the machine's
// byte order, folded to 16 bits. On a little-endian machine this is the byte-swapped
// network-order sum (the sum does not depend on byte order but for that swap, RFC 1071
// section 2). The words are taken 64 bits at a time (2^64 is 1 modulo 2^16 - 1, so a
// 64-bit word sums like its four 16-bit words) into two 128-bit accumulators, which
// no length a process can hold overflows.
std::uint16_t nativeWordSum(const std::byte* p, std::size_t n) {
  unsigned __int128 a = 0, b = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    std::uint64_t w[2];
    std::memcpy(w, p + i, 16);
    a += w[0];
    b += w[1];
  }
  if (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    a += w;
    i += 8;
  }
  if (i + 4 <= n) {
    std::uint32_t w;
    std::memcpy(&w, p + i, 4);
    b += w;
    i += 4;
  }
  if (i < n) {  // two bytes left
    std::uint16_t w;
    std::memcpy(&w, p + i, 2);
    a += w;
  }
  a += b;
  const auto low = static_cast<std::uint64_t>(a);
  const auto high = static_cast<std::uint64_t>(a >> 64);
  std::uint64_t s = (low >> 32) + (low & 0xffffffff) + (high >> 32) + (high & 0xffffffff);
  while (s >> 16) s = (s & 0xffff) + (s >> 16);
  return static_cast<std::uint16_t>(s);
}

}  // namespace

void Checksum::add(std::span<const std::byte> bytes) {
  const std::size_t n = bytes.size();
  if (n == 0) return;
  std::size_t i = 0;
  if (_odd) {
    // Complete the word begun by the previous piece: this byte is its low half.
    _acc += static_cast<std::uint8_t>(bytes[0]);
    _odd = false;
    i = 1;
  }
  const std::size_t even = (n - i) & ~std::size_t{1};
  if (even > 0) {
    const std::uint16_t native = nativeWordSum(bytes.data() + i, even);
    _acc += std::endian::native == std::endian::little ? static_cast<std::uint16_t>((native >> 8) | (native << 8))
                                                       : native;
    i += even;
  }
  if (i < n) {
    _acc += static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[i])) << 8;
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
