#pragma once

#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::netstack {

// The Internet checksum (RFC 1071): a running 16-bit one's-complement sum. Pieces may be
// added in any sizes, odd ones included: the sum continues as if the pieces were one
// byte string, so a segment can be summed header first and payload after.
class Checksum {
 public:
  constexpr Checksum() = default;

  void add(std::span<const std::byte> bytes);
  // One 16-bit or 32-bit big-endian word, as if its bytes were added (any position).
  void addU16(std::uint16_t word) { _acc += oddAligned(word); }
  void addU32(std::uint32_t word) {
    addU16(static_cast<std::uint16_t>(word >> 16));
    addU16(static_cast<std::uint16_t>(word & 0xffff));
  }
  // Adds a folded sum computed elsewhere over a piece of even length.
  void addSum(std::uint16_t folded) { addU16(folded); }
  // Adds the folded sum of a piece of `length` bytes that was summed on its own (from an
  // empty Checksum), exactly as add() of those bytes would: the piece's bytes land
  // swapped when it follows an odd number of bytes, and an odd length flips the parity.
  void addPiece(std::uint16_t folded, std::size_t length) {
    _acc += oddAligned(folded);
    if (length % 2) _odd = !_odd;
  }

  // The folded sum, not complemented.
  std::uint16_t sum() const;
  // The value that goes into a checksum field: the complemented sum.
  std::uint16_t finish() const { return static_cast<std::uint16_t>(~sum()); }

 private:
  // A word added after an odd number of bytes lands byte-swapped in the sum.
  std::uint64_t oddAligned(std::uint16_t word) const {
    return _odd ? static_cast<std::uint16_t>((word >> 8) | (word << 8)) : word;
  }

  std::uint64_t _acc = 0;
  bool _odd = false;
};

// The checksum field value over `bytes` alone (IPv4 header, ICMPv4 message).
std::uint16_t internetChecksum(std::span<const std::byte> bytes);

// A running sum started with the pseudo-header of TCP, UDP or ICMPv6 for the given
// addresses (both of one version), protocol and transport length (header and data).
// IPv4: source, destination, zero, protocol, 16-bit length (RFC 793/768). IPv6: source,
// destination, 32-bit length, three zeros, next header (RFC 8200 8.1).
Checksum pseudoHeaderChecksum(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                              std::uint32_t length);

// The checksum field value for a transport segment, its own checksum field counted as it
// is (set it to zero before computing).
std::uint16_t transportChecksum(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                                std::span<const std::byte> segment);

// True when a received segment's checksum field is right (the sum over pseudo-header and
// segment, field included, folds to 0xffff).
bool transportChecksumValid(const IpAddress& source, const IpAddress& destination, std::uint8_t protocol,
                            std::span<const std::byte> segment);

}  // namespace korvel::netstack
