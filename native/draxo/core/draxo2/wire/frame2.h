#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo2 {

// The frame types of protocol 2. The handshake types (up to fSessionError) travel on a
// carrier before it joins a session, the others once it has; fSessionError travels in both.
enum class frameType : std::uint8_t {
  fHello = 0x01,
  fSettings = 0x02,
  fReady = 0x03,
  fSessionError = 0x07,
  fChunk = 0x20,
  fAck = 0x21,
  fDgram = 0x22,
  fProbe = 0x23,
  fProbeAck = 0x24,
  fFin = 0x25,
  fResume = 0x26,
  fBye = 0x27,
  fParity = 0x28,  // reserved: never accepted
  fAck2 = 0x29,
  fCreditProbe = 0x2A,
};

// Header: u32 body length, the type byte, then 11 zero bytes.
inline constexpr std::size_t headerSize = 16;
inline constexpr std::uint32_t maxHandshake = 4096;  // handshake JSON
inline constexpr std::uint32_t MaxChunk = 16384;     // chunk data
inline constexpr std::uint32_t MaxDatagram = 65507;  // datagram payload
// The three u32 fields in front of chunk data (stream id, chunk sequence, stream
// generation) and of datagram payload (association id, datagram sequence, generation).
inline constexpr std::uint32_t chunkFields = 12;
inline constexpr std::uint32_t dgramFields = 12;
inline constexpr std::size_t maxSACK = 16;  // selective ranges per acknowledgement
// The largest body of any frame (a full datagram), so the most one frame allocates.
inline constexpr std::uint32_t maxFrameBody = dgramFields + MaxDatagram;

// The inclusive body length bounds of a type in a phase; `ok` false (and both bounds 0)
// when the type is refused there.
struct frameBodyBounds {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  bool ok = false;
  friend bool operator==(const frameBodyBounds&, const frameBodyBounds&) = default;
};
frameBodyBounds frameBounds(frameType t, bool established);

// One frame as read: its type and its body, which the caller owns.
struct readFrameResult {
  frameType type{};
  crypto::Bytes body;
};

// Reads one frame into the caller's header buffer (reused from frame to frame) and a body
// of exactly the announced length, allocated only once the length is within its type's
// bounds. A stream that ends before the first header byte gives the end-of-stream error,
// one that ends inside the header or the body the unexpected-end error; other read errors
// come back unchanged. A broken header, a type refused in this phase, a length out of
// bounds and a malformed acknowledgement fail with ErrProtocol.
asio::awaitable<runtime::Result<readFrameResult>> readFrame(runtime::Conn& r, std::array<std::uint8_t, headerSize>& hdr,
                                                            bool established);

// Whether `bytes` begin with a whole frame: a header and as many bytes as it announces (the
// header is not checked otherwise), so that reading it takes no wait.
bool frameBuffered(crypto::ByteView bytes);

// Writes the header of a frame of type `t` with a body of `n` bytes into the first 16
// bytes of `b` (which holds at least that many).
void putHeader(std::span<std::uint8_t> b, frameType t, std::uint32_t n);

// Appends a header for `t` and `payload`'s length, then `payload`; answers `b`.
crypto::Bytes& appendFrame(crypto::Bytes& b, frameType t, crypto::ByteView payload);

// Appends a frame whose body is three big-endian u32 and then `data`: fChunk (stream id,
// chunk sequence, stream generation) and fDgram (association id, datagram sequence,
// session generation). Answers `b`.
crypto::Bytes& append3(crypto::Bytes& b, frameType t, std::uint32_t a, std::uint32_t s, std::uint32_t g,
                       crypto::ByteView data);

// The big-endian u32 at `offset` (the caller has checked that four bytes are there).
std::uint32_t u32(crypto::ByteView b, std::size_t offset);

}  // namespace korvel::core::draxo2
