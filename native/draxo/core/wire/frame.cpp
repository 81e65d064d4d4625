/*
 * Reads and writes frames, each a 16-byte header followed by its payload. ReadFrame judges the
 * header by itself, then allocates and fills the payload, then runs Frame::validate for the rules
 * that need the content. Writing goes the other way: EncodeFrameHeader validates first,
 * AppendFrame adds the payload, and WriteFrame sends the result through a pooled buffer. The small
 * payload helpers at the end only convert bytes and leave length checks to their callers.
 */
#include "native/draxo/core/wire/frame.h"

#include <span>
#include <utility>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;
using crypto::ByteView;

// Frame declares a member named Type; its member functions name the enum through this.
using FrameType = Type;

constexpr std::uint32_t kMinOpenPayload = 3;
constexpr std::uint32_t kMaxOpenPayload = 257;

std::uint32_t readU32(ByteView p) { return crypto::loadBe32(p.data()); }
std::uint64_t readU64(ByteView p) { return crypto::loadBe64(p.data()); }

bool isSessionFrame(Type type) { return type >= Type::Hello && type <= Type::ConnectionCredit; }

// Session frames carry flow id 0; flow frames a non-zero odd id (the client's ids).
bool flowIdFits(Type type, std::uint64_t flowId) {
  // The odd test also rules out 0, so a flow frame can't pass with the id reserved for session
  // frames.
  return isSessionFrame(type) ? flowId == 0 : (flowId & 1) == 1;
}

struct LengthRange {
  std::uint32_t min;
  std::uint32_t max;
};

// What a reader accepts as the payload length of a known type.
LengthRange readableLength(Type type) {
  switch (type) {
    case Type::Hello:
    case Type::Settings:
      return {0, kHandshakeMaxPayload};
    case Type::Ready:
      return {16, 16};
    case Type::Ping:
    case Type::Pong:
    case Type::ConnectionCredit:
    case Type::FlowCredit:
      return {8, 8};
    case Type::GoAway:
      return {6, 6};
    case Type::SessionError:
    case Type::OpenErr:
    case Type::Reset:
      return {2, 2};
    case Type::OpenTCP:
    case Type::OpenUDP:
    case Type::OpenOK:
      return {kMinOpenPayload, kMaxOpenPayload};
    case Type::Data:
      return {1, kMaxDataPayload};
    case Type::Datagram:
      return {0, kMaxDatagramPayload};
    case Type::FIN:
    case Type::Close:
      return {0, 0};
  }
  return {0, 0};
}

// The one way an unknown type is accepted: after the session is established, with the flags
// exactly 1, flow id 0 and at most 4096 bytes.
bool isExtension(std::uint8_t flags, std::uint64_t flowId, std::size_t length, bool established) {
  return established && flags == kExtensionFlag && flowId == 0 && length <= kHandshakeMaxPayload;
}

}  // namespace

asio::awaitable<runtime::Error> readFull(runtime::Conn& reader, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const auto rest = std::as_writable_bytes(buffer.subspan(done));
    const runtime::IoResult step = co_await reader.read(rest);
    if (step.error) co_return step.error;
    // Zero bytes without an error would make this loop spin forever, and a count above what was
    // asked would push `done` past the end of the buffer.
    if (step.bytes == 0 || step.bytes > rest.size()) {
      co_return runtime::Error::make(runtime::ErrorKind::other, "read made no progress");
    }
    done += step.bytes;
  }
  co_return runtime::Error();
}

bool known(Type type) {
  const auto value = static_cast<std::uint8_t>(type);
  return (value >= 1 && value <= 8) || (value >= 16 && value <= 25);
}

// An empty error means the frame is accepted. Unknown types are settled first, so the switch sees
// only known ones, whose flags must be 0.
runtime::Error Frame::validate(std::uint32_t max, bool established) const {
  const std::size_t length = Payload.size();
  if (length > HardMaxPayload || length > max) return ErrProtocol();
  if (!known(Type)) {
    if (isExtension(Flags, FlowID, length, established)) return {};
    return ErrProtocol();
  }
  if (Flags != 0 || !flowIdFits(Type, FlowID)) return ErrProtocol();
  const ByteView p = Payload.view();
  switch (Type) {
    case FrameType::Hello:
    case FrameType::Settings:
      if (length > kHandshakeMaxPayload) return ErrProtocol();
      return {};
    case FrameType::Ready:
      if (length != 16) return ErrProtocol();
      return {};
    case FrameType::Ping:
    case FrameType::Pong:
    case FrameType::ConnectionCredit:
    case FrameType::FlowCredit:
      if (length != 8) return ErrProtocol();
      return {};
    case FrameType::GoAway:
      // The length test must come first, because the delay is read from bytes 2 to 5, behind the
      // 2-byte code. A delay of 60000 passes and 60001 fails.
      if (length != 6 || readU32(p.subspan(2)) > kMaxGoAwayDelayMs) return ErrProtocol();
      return {};
    case FrameType::SessionError:
    case FrameType::OpenErr:
    case FrameType::Reset:
      if (length != 2) return ErrProtocol();
      return {};
    case FrameType::OpenTCP:
    case FrameType::OpenUDP:
    case FrameType::OpenOK:
      // Decodes the endpoint only for its error; whoever needs the destination decodes the payload
      // again.
      return DecodeEndpoint(p).error();
    case FrameType::Data:
      if (length == 0) return ErrProtocol();
      return {};
    case FrameType::Datagram:
      return {};
    case FrameType::FIN:
    case FrameType::Close:
      if (length != 0) return ErrProtocol();
      return {};
  }
  return ErrProtocol();
}

asio::awaitable<runtime::Result<Frame>> ReadFrame(runtime::Conn& reader, std::uint32_t max,
                                                  bool established) {
  std::array<std::uint8_t, HeaderSize> header{};
  if (auto err = co_await readFull(reader, header)) co_return err;

  const std::uint32_t length = readU32(header);
  // `length` is the peer's claim, so it is bounded before it sizes an allocation. Before the
  // session is established 4096 applies even under a larger `max`: a claimed 5000 fails here.
  if (length > HardMaxPayload || length > max || (!established && length > kHandshakeMaxPayload) ||
      header[6] != 0 || header[7] != 0) {
    co_return ErrProtocol();
  }
  Frame frame;
  // Any byte may be cast, since the enum has a fixed underlying type; known() then decides which
  // rules apply.
  frame.Type = static_cast<Type>(header[4]);
  frame.Flags = header[5];
  frame.FlowID = readU64(ByteView(header).subspan(8));
  if (known(frame.Type)) {
    const LengthRange range = readableLength(frame.Type);
    if (!flowIdFits(frame.Type, frame.FlowID) || length < range.min || length > range.max) {
      co_return ErrProtocol();
    }
    if (frame.Flags != 0) co_return ErrProtocol();
  } else if (!isExtension(frame.Flags, frame.FlowID, length, established)) {
    co_return ErrProtocol();
  }

  frame.Payload = PayloadBuffer::allocate(length);
  if (length > 0) {
    if (auto err = co_await readFull(reader, frame.Payload.writable())) co_return err;
  }
  // Repeats the header rules, but now with the payload present, which adds the checks on the
  // endpoint of open frames and on the GoAway delay.
  if (auto err = frame.validate(max, established)) co_return err;
  co_return frame;
}

asio::awaitable<runtime::Error> writeAll(runtime::Conn& writer, ByteView bytes) {
  while (!bytes.empty()) {
    const runtime::IoResult step = co_await writer.write(std::as_bytes(bytes));
    if (step.error) co_return step.error;
    // Guards against an endless loop on zero and against subspan() running past the end when the
    // stream claims too much.
    if (step.bytes == 0 || step.bytes > bytes.size()) {
      co_return runtime::Error::make(runtime::ErrorKind::shortWrite);
    }
    bytes = bytes.subspan(step.bytes);
  }
  co_return runtime::Error();
}

runtime::Error EncodeFrameHeader(const Frame& frame, std::array<std::uint8_t, HeaderSize>& out) {
  // Validates as an established session with the hard maximum, so extension frames can be written;
  // a smaller limit agreed with the peer is not checked here.
  if (auto err = frame.validate(HardMaxPayload, true)) return err;
  std::uint8_t* header = out.data();
  crypto::storeBe32(header, static_cast<std::uint32_t>(frame.Payload.size()));
  header[4] = static_cast<std::uint8_t>(frame.Type);
  header[5] = frame.Flags;
  header[6] = 0;
  header[7] = 0;
  crypto::storeBe64(header + 8, frame.FlowID);
  return {};
}

runtime::Error AppendFrame(Bytes& out, const Frame& frame) {
  std::array<std::uint8_t, HeaderSize> header{};
  // The header is built in a local array, so a refused frame leaves nothing half-written in `out`.
  if (auto err = EncodeFrameHeader(frame, header)) return err;
  const ByteView payload = frame.Payload.view();
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return {};
}

asio::awaitable<runtime::Error> WriteFrame(runtime::Conn& writer, const Frame& frame) {
  FrameBufferPool& pool = frameBuffers();
  Bytes buffer = pool.take();
  // AppendFrame adds at the end, so leftover bytes in a reused buffer would go out ahead of the
  // header.
  buffer.clear();
  buffer.reserve(HeaderSize + frame.Payload.size());
  if (auto err = AppendFrame(buffer, frame)) {
    pool.giveBack(std::move(buffer));
    co_return err;
  }
  runtime::Error result = co_await writeAll(writer, buffer);
  // The buffer goes back only after the write has finished, since writeAll reads from it across
  // suspensions.
  pool.giveBack(std::move(buffer));
  co_return result;
}

std::array<std::uint8_t, 2> codePayload(Code code) {
  return {static_cast<std::uint8_t>(code.value() >> 8), static_cast<std::uint8_t>(code.value())};
}

std::array<std::uint8_t, 8> counterPayload(std::uint64_t value) {
  std::array<std::uint8_t, 8> out{};
  crypto::storeBe64(out.data(), value);
  return out;
}

// Reads two bytes without a length check, so the payload must have passed validate(). Bytes 1, 2
// give 1 * 256 + 2 = 258, and codePayload turns 258 back into them.
Code codeFromPayload(ByteView payload) {
  return Code(static_cast<std::uint16_t>((std::uint16_t{payload[0]} << 8) | payload[1]));
}

std::uint64_t counterFromPayload(ByteView payload) { return readU64(payload); }

std::uint32_t goAwayDelayMs(ByteView payload) { return readU32(payload.subspan(2)); }

}  // namespace korvel::core::draxo
