#include "native/draxo/core/draxo2/wire/frame2.h"

#include <algorithm>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/conn_io.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

constexpr frameBodyBounds refused{};
constexpr frameBodyBounds between(std::uint32_t lo, std::uint32_t hi) { return {lo, hi, true}; }
constexpr frameBodyBounds exactly(std::uint32_t n) { return {n, n, true}; }

// The fixed part of an acknowledgement without (fAck) and with (fAck2) credit, and one range.
constexpr std::uint32_t kAckFixed = 13;
constexpr std::uint32_t kAck2Fixed = 17;
constexpr std::uint32_t kRangeSize = 8;

// Reads `into` whole; an end of stream part-way is the unexpected end, not a clean end.
asio::awaitable<runtime::Error> readRest(runtime::Conn& r, std::span<std::uint8_t> into) {
  runtime::Error err = co_await runtime::readFull(r, std::as_writable_bytes(into));
  if (err && runtime::is(err, runtime::ErrorKind::endOfStream)) co_return runtime::Error::make(runtime::ErrorKind::unexpectedEnd);
  co_return err;
}

}  // namespace

frameBodyBounds frameBounds(frameType t, bool established) {
  if (!established) {
    switch (t) {
      case frameType::fHello:
      case frameType::fSettings:
        return between(2, maxHandshake);
      case frameType::fReady:
        return exactly(16);
      case frameType::fSessionError:
        return exactly(2);
      default:
        return refused;
    }
  }
  switch (t) {
    case frameType::fSessionError:
    case frameType::fBye:
      return exactly(2);
    case frameType::fChunk:
      return between(chunkFields + 1, chunkFields + MaxChunk);
    case frameType::fAck:
      return between(kAckFixed, kAckFixed + kRangeSize * maxSACK);
    case frameType::fAck2:
      return between(kAck2Fixed, kAck2Fixed + kRangeSize * maxSACK);
    case frameType::fDgram:
      return between(dgramFields, dgramFields + MaxDatagram);
    case frameType::fProbe:
    case frameType::fProbeAck:
      return exactly(12);
    case frameType::fFin:
      return exactly(8);
    case frameType::fResume:
      return exactly(16);
    case frameType::fCreditProbe:
      return exactly(4);
    default:
      return refused;
  }
}

asio::awaitable<runtime::Result<readFrameResult>> readFrame(runtime::Conn& r, std::array<std::uint8_t, headerSize>& hdr,
                                                            bool established) {
  // The first byte alone, so that a stream ending between frames is told apart from one
  // ending inside a header.
  if (runtime::Error err = co_await runtime::readFull(r, std::as_writable_bytes(std::span(hdr).first(1)))) co_return err;
  if (runtime::Error err = co_await readRest(r, std::span(hdr).subspan(1))) co_return err;
  if (std::any_of(hdr.begin() + 5, hdr.end(), [](std::uint8_t b) { return b != 0; })) co_return ErrProtocol();
  const auto type = static_cast<frameType>(hdr[4]);
  const frameBodyBounds bounds = frameBounds(type, established);
  if (!bounds.ok) co_return ErrProtocol();
  const std::uint32_t length = u32(hdr, 0);
  if (length < bounds.lo || length > bounds.hi) co_return ErrProtocol();

  readFrameResult frame{type, crypto::Bytes(length)};
  if (runtime::Error err = co_await readRest(r, frame.body)) co_return err;
  if (type == frameType::fAck || type == frameType::fAck2) {
    if (auto ack = parseAckFrame(type, frame.body); !ack) co_return ack.error();
  }
  co_return frame;
}

bool frameBuffered(crypto::ByteView bytes) {
  return bytes.size() >= headerSize && bytes.size() - headerSize >= u32(bytes, 0);
}

void putHeader(std::span<std::uint8_t> b, frameType t, std::uint32_t n) {
  crypto::storeBe32(b.data(), n);
  b[4] = static_cast<std::uint8_t>(t);
  std::fill(b.begin() + 5, b.begin() + headerSize, std::uint8_t{0});
}

crypto::Bytes& appendFrame(crypto::Bytes& b, frameType t, crypto::ByteView payload) {
  const std::size_t at = b.size();
  b.resize(at + headerSize);
  putHeader(std::span(b).subspan(at), t, static_cast<std::uint32_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

crypto::Bytes& append3(crypto::Bytes& b, frameType t, std::uint32_t a, std::uint32_t s, std::uint32_t g,
                       crypto::ByteView data) {
  const std::size_t at = b.size();
  b.resize(at + headerSize + 12);
  putHeader(std::span(b).subspan(at), t, static_cast<std::uint32_t>(12 + data.size()));
  crypto::storeBe32(b.data() + at + headerSize, a);
  crypto::storeBe32(b.data() + at + headerSize + 4, s);
  crypto::storeBe32(b.data() + at + headerSize + 8, g);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::uint32_t u32(crypto::ByteView b, std::size_t offset) { return crypto::loadBe32(b.data() + offset); }

}  // namespace korvel::core::draxo2
