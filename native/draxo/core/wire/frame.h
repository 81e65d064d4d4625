#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::core::draxo {

// The frame types of protocol 1. Session frames are 1 to 8, flow frames 16 to 25; every
// other value is unknown and may only arrive as an extension frame.
enum class Type : std::uint8_t {
  Hello = 1,
  Settings = 2,
  Ready = 3,
  Ping = 4,
  Pong = 5,
  GoAway = 6,
  SessionError = 7,
  ConnectionCredit = 8,
  OpenTCP = 16,
  OpenUDP = 17,
  OpenOK = 18,
  OpenErr = 19,
  Data = 20,
  Datagram = 21,
  FIN = 22,
  Reset = 23,
  FlowCredit = 24,
  Close = 25,
};

inline constexpr std::size_t HeaderSize = 16;
// The largest payload of any frame.
inline constexpr std::uint32_t HardMaxPayload = 65535;
// The largest payload before the session is established, and of an extension frame.
inline constexpr std::uint32_t kHandshakeMaxPayload = 4096;
// Frame flags: 0 on every known type; extension frames carry exactly this.
inline constexpr std::uint8_t kExtensionFlag = 1;
inline constexpr std::uint32_t kMaxDataPayload = 16384;
inline constexpr std::uint32_t kMaxDatagramPayload = 65507;
inline constexpr std::uint32_t kMaxGoAwayDelayMs = 60000;

// True for the session and flow frame types this protocol defines.
bool known(Type type);

// One frame: a 16-byte header (payload length, type, flags, two zero bytes, flow id, all
// big-endian) and its payload. A frame read from the wire owns unpooled storage of exactly
// its payload's length.
struct Frame {
  draxo::Type Type{};
  std::uint8_t Flags = 0;
  std::uint64_t FlowID = 0;  // 0 for session frames, odd for flow frames
  PayloadBuffer Payload;

  // The checks shared by reading and writing: flags, flow id and payload form for the
  // type, payload at most `max` bytes (and at most 4096 before the exchange is done for
  // unknown types).
  runtime::Error validate(std::uint32_t max, bool established) const;
};

// Reads exactly one frame. A header that breaks the rules fails with ErrProtocol before
// its payload is read; errors of the stream come back unchanged.
asio::awaitable<runtime::Result<Frame>> ReadFrame(runtime::Conn& reader, std::uint32_t max, bool established);

// The 16-byte header of one frame, for a writer that sends the payload from where it lies;
// a frame that fails validate() has none (`out` is left as it was).
runtime::Error EncodeFrameHeader(const Frame& frame, std::array<std::uint8_t, HeaderSize>& out);

// Appends one frame, header then payload, to `out`; a frame that fails validate() is not
// appended and `out` is left as it was.
runtime::Error AppendFrame(crypto::Bytes& out, const Frame& frame);

// Writes exactly one frame, header and payload in one write through a pooled staging
// buffer. A frame that fails validate() is not written.
asio::awaitable<runtime::Error> WriteFrame(runtime::Conn& writer, const Frame& frame);

// Reads until `buffer` is full; the stream's error, end of stream included, comes back as
// it is.
asio::awaitable<runtime::Error> readFull(runtime::Conn& reader, std::span<std::uint8_t> buffer);

// Writes every byte or answers why not; a write that claims more than it was given, or
// nothing without an error, is a short write.
asio::awaitable<runtime::Error> writeAll(runtime::Conn& writer, crypto::ByteView bytes);

// The 2-byte big-endian form of a code and the 8-byte big-endian form of a counter.
std::array<std::uint8_t, 2> codePayload(Code code);
std::array<std::uint8_t, 8> counterPayload(std::uint64_t value);
// The reverse readings of a payload that validate() accepted: the code in the first two
// bytes, the counter in the first eight, and a GoAway's delay in milliseconds (bytes 2 to 5).
Code codeFromPayload(crypto::ByteView payload);
std::uint64_t counterFromPayload(crypto::ByteView payload);
std::uint32_t goAwayDelayMs(crypto::ByteView payload);

}  // namespace korvel::core::draxo
