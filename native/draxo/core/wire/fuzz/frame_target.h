#pragma once

// Everything the client reads from a node before any session logic sees it, behind one
// entry point: the frame reader, the endpoint decoder of the open frames and the limits
// reader of the exchange. Used by the libFuzzer target in this directory and by the
// replay test that runs it on every build. Besides surviving any input, the entry point
// checks that what it accepted survives a round trip.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/wire/payload_buffer.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo::fuzz {

// The `max` a reader is given, chosen by the input's first byte.
inline constexpr std::array<std::uint32_t, 4> kReadLimits = {HardMaxPayload, 4096, 16384, 1200};

// What one input did, for tests that expect a seed to be read through.
struct FrameRunStats {
  std::size_t frames = 0;         // frames read
  std::size_t endpoints = 0;      // open frames whose endpoint decoded
  std::size_t limits = 0;         // exchange frames whose settings were accepted
  bool endedAtStreamEnd = false;  // reading stopped because the stream ended between frames
};

// Empty when every accepted piece of input passed its round trip; otherwise what broke.
inline std::string checkEndpoint(crypto::ByteView payload, FrameRunStats& stats) {
  auto endpoint = DecodeEndpoint(payload);
  if (!endpoint) return {};
  ++stats.endpoints;
  auto binary = endpoint->MarshalBinary();
  if (!binary) return "a decoded endpoint does not encode: " + binary.error().message();
  auto again = DecodeEndpoint(*binary);
  if (!again || !(*again == *endpoint)) return "an endpoint changed across encode and decode";
  return {};
}

inline std::string checkLimits(crypto::ByteView payload, FrameRunStats& stats) {
  json::Json document;
  (void)StrictJSON(payload, document);
  auto limits = parseLimits(payload);
  if (!limits) return {};
  ++stats.limits;
  const std::string text = limits->marshalJSON();
  auto again = parseLimits(crypto::asBytes(text));
  if (!again || !(*again == *limits)) return "accepted limits changed across write and read";
  (void)validateSelected(DefaultLimits(), *limits);
  return {};
}

// Writes an accepted frame again, from a pooled payload buffer, and expects the very bytes
// it was read from.
inline std::string checkRewrite(const Frame& frame, crypto::ByteView original) {
  PayloadBuffer pooled = acquirePayloadBuffer(frame.Payload.size());
  std::copy(frame.Payload.view().begin(), frame.Payload.view().end(), pooled.writable().begin());
  pooled.resize(frame.Payload.size());
  Frame copy{frame.Type, frame.Flags, frame.FlowID, pooled};
  MemoryCarrier out;
  const runtime::Error err = runToCompletion(WriteFrame(out, copy));
  if (err) return "an accepted frame was refused on writing: " + err.message();
  if (!std::equal(out.written().begin(), out.written().end(), original.begin(), original.end())) {
    return "an accepted frame was written differently";
  }
  return {};
}

// The first byte chooses the reader's state, its `max` and whether reads come one byte at a
// time; the rest is the byte stream of a carrier.
inline std::string runFrameInput(crypto::ByteView data, FrameRunStats* statsOut = nullptr) {
  FrameRunStats unused;
  FrameRunStats& stats = statsOut ? *statsOut : unused;
  if (data.empty()) return {};
  const std::uint8_t selector = data[0];
  const bool established = (selector & 1) != 0;
  const std::uint32_t max = kReadLimits[(selector >> 1) % kReadLimits.size()];
  const std::size_t piece = (selector & 8) != 0 ? 1 : 0;
  const crypto::ByteView stream = data.subspan(1);
  MemoryCarrier carrier(crypto::Bytes(stream.begin(), stream.end()), piece);
  for (;;) {
    const std::size_t start = carrier.readOffset();
    auto frame = runToCompletion(ReadFrame(carrier, max, established));
    if (!frame) {
      stats.endedAtStreamEnd =
          start == stream.size() && runtime::is(frame.error(), runtime::ErrorKind::endOfStream);
      return {};
    }
    ++stats.frames;
    const crypto::ByteView original = stream.subspan(start, carrier.readOffset() - start);
    if (auto broken = checkRewrite(*frame, original); !broken.empty()) return broken;
    const crypto::ByteView payload = frame->Payload.view();
    switch (frame->Type) {
      case Type::OpenTCP:
      case Type::OpenUDP:
      case Type::OpenOK:
        if (auto broken = checkEndpoint(payload, stats); !broken.empty()) return broken;
        break;
      case Type::Hello:
      case Type::Settings:
        if (auto broken = checkLimits(payload, stats); !broken.empty()) return broken;
        break;
      default:
        break;
    }
  }
}

}  // namespace korvel::core::draxo::fuzz
