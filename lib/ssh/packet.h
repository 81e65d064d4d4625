#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/error.h"
#include "lib/ssh/output_buffer.h"
#include "lib/ssh/cipher.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;
using crypto::MutableByteView;

// Counters of one direction under its current keys (for re-key limits).
struct PacketCounters {
  std::uint64_t bytes = 0;
  std::uint64_t packets = 0;
};

// The sending direction of the binary packet protocol (RFC 4253 section 6): padding,
// sequence numbers and the cipher. Padding is the least that reaches the cipher's block
// and four bytes; it is zeros, which is sound since every cipher used after the first
// key exchange is an AEAD one and the padding is encrypted.
//
// A batch of packets is made in two steps: append() lays each packet out in plain text at
// the end of an output buffer (its payload copied there once, from a head and the parts of
// a body) and
// takes its sequence number; sealPending() then encrypts every packet laid out since the
// last call, in place. The layout is cheap enough to run under a lock of the layer that
// owns the data, the encryption runs outside it. A new cipher (setCipher) applies to
// packets appended after it, so seal what is pending first.
class PacketSealer {
 public:
  explicit PacketSealer(std::size_t maxPacketSize);

  // The largest payload seal() accepts.
  std::size_t maxPayloadSize() const;
  // Appends the wire form of one packet to `out` and counts it. Error: SSH
  // packetTooLarge for a payload above maxPayloadSize() or an empty one (nothing
  // appended, sequence number unchanged).
  runtime::Error seal(ByteView payload, Bytes& out);

  // Lays out one packet whose payload is `head` followed by `body` at the end of `out`,
  // still in plain text, and counts it. Errors as for seal().
  runtime::Error append(ByteView head, ByteView body, OutputBuffer& out);
  // The same with a body in parts, laid out one after another (empty parts add nothing).
  runtime::Error appendParts(ByteView head, std::span<const ByteView> body, OutputBuffer& out);
  // Encrypts the packets appended to `out` since the last call.
  void sealPending(OutputBuffer& out);

  // At NEWKEYS: the new cipher takes over and the counters start again.
  void setCipher(std::unique_ptr<PacketCipher> cipher);
  // Strict key exchange: the sequence number is 0 again after NEWKEYS.
  void resetSequence() { _sequence = 0; }
  std::uint32_t sequence() const { return _sequence; }
  const PacketCounters& counters() const { return _counters; }
  // Drops the cipher (wiping its keys); seal() fails afterwards.
  void wipe();

 private:
  struct Laid {
    std::size_t offset;
    std::size_t size;
    std::uint32_t sequence;
  };
  runtime::Error check(std::size_t payloadSize) const;
  std::size_t wireSize(std::size_t payloadSize) const;
  // Writes the plain packet of `wireSize` bytes at `p` and takes a sequence number.
  std::uint32_t layout(ByteView head, std::span<const ByteView> body, std::size_t wireSize, std::uint8_t* p);

  std::size_t _maxPacketSize;
  std::unique_ptr<PacketCipher> _cipher;
  std::uint32_t _sequence = 0;
  PacketCounters _counters;
  std::vector<Laid> _pending;
};

// The receiving direction: takes bytes as they arrive and answers whole packets, checked
// in this order: the length against the block size and the limit (before reading the
// rest), the tag (constant time), then the padding.
class PacketOpener {
 public:
  explicit PacketOpener(std::size_t maxPacketSize);

  struct Step {
    // Bytes of the input that make up the packet (0: not complete yet).
    std::size_t consumed = 0;
    // While not complete: how many bytes from the start of the input the packet needs
    // in all (at least the four length bytes).
    std::size_t needed = 0;
    // The payload, decrypted in place inside the input, when complete.
    ByteView payload;
    // A framing, tag or padding failure: the connection cannot go on.
    runtime::Error error;
  };

  // Looks at the start of `input` (whose bytes it may decrypt in place once the packet is
  // complete). Call again with the same bytes plus more while the step is incomplete.
  Step next(MutableByteView input);

  // Opening ahead (open_ahead.h), right after next() answered a packet:
  //  - the sizes of the whole packets that follow the first `offset` bytes of `input` (at
  //    most `most`), when the cipher opens elsewhere (cipher.h); they stop before a
  //    length next() would refuse, so that next() reports it;
  //  - a copy of the cipher for the next of them, stepping this one past `packets`, or
  //    nullptr when the cipher cannot be copied;
  //  - what the copy did: the packets at the front of the input it opened (next() takes
  //    them as they are), and whether the one after them failed its tag.
  std::vector<std::size_t> wholePacketsAfter(ByteView input, std::size_t offset, std::size_t most);
  std::unique_ptr<PacketCipher> copyForAhead(std::size_t packets);
  bool holdsOpened() const { return _opened > 0; }
  void markOpened(std::size_t packets, bool failedAfter) {
    _opened = packets;
    _aheadFailed = failedAfter;
  }

  void setCipher(std::unique_ptr<PacketCipher> cipher);
  void resetSequence() { _sequence = 0; }
  std::uint32_t sequence() const { return _sequence; }
  const PacketCounters& counters() const { return _counters; }
  void wipe();

 private:
  std::size_t _maxPacketSize;
  std::unique_ptr<PacketCipher> _cipher;
  std::uint32_t _sequence = 0;
  PacketCounters _counters;
  // The length of the packet being read once its first four bytes were decoded (the
  // ChaCha20 cipher decrypts them, which must happen once per packet).
  std::optional<std::uint32_t> _pendingLength;
  // See markOpened().
  std::size_t _opened = 0;
  bool _aheadFailed = false;

  runtime::Error checkLength(std::uint32_t length) const;
};

}  // namespace korvel::ssh
