#pragma once

// Everything protocol 2 reads from a node before a session sees it, behind one entry
// point: the frame reader in both phases with the acknowledgement parser, the node's
// settings in the handshake, and the control message reader of stream 0. Used by the
// libFuzzer target in this directory and by the replay test that runs it on every build.
// Besides surviving any input, the entry point checks that every accepted frame or control
// message is within its type's bounds and is written again to the very bytes it was read
// from.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/control/authorized.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/draxo2/handshake/settings.h"
#include "native/draxo/core/draxo2/handshake/strict_json2.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"

namespace korvel::core::draxo2::fuzz {

// What one input did, for tests that expect a seed to be read through.
struct Frame2RunStats {
  std::size_t frames = 0;         // frames read
  std::size_t acks = 0;           // acknowledgements parsed
  std::size_t settings = 0;       // settings that passed their own checks
  std::size_t controls = 0;       // control messages read
  bool endedAtStreamEnd = false;  // reading stopped because the stream ended between frames
};

inline bool sameBytes(crypto::ByteView a, crypto::ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Empty when the accepted frame passed its checks; otherwise what broke.
inline std::string checkFrame(const readFrameResult& frame, crypto::ByteView original, bool established,
                              Frame2RunStats& stats) {
  const frameBodyBounds bounds = frameBounds(frame.type, established);
  if (!bounds.ok || frame.body.size() < bounds.lo || frame.body.size() > bounds.hi || frame.body.size() > maxFrameBody) {
    return "a frame outside its bounds was accepted";
  }
  crypto::Bytes again;
  if (frame.type == frameType::fChunk || frame.type == frameType::fDgram) {
    const crypto::ByteView body = frame.body;
    append3(again, frame.type, u32(body, 0), u32(body, 4), u32(body, 8), body.subspan(12));
  } else {
    appendFrame(again, frame.type, frame.body);
  }
  if (!sameBytes(again, original)) return "an accepted frame was written differently";
  if (frame.type == frameType::fAck || frame.type == frameType::fAck2) {
    auto ack = parseAckFrame(frame.type, frame.body);
    if (!ack) return "an acknowledgement the reader passed does not parse";
    ++stats.acks;
    if (ack->credit != (frame.type == frameType::fAck2)) return "an acknowledgement has the wrong layout flag";
    const crypto::Bytes body = ack->credit ? encodeAck2(*ack) : encodeAck(*ack);
    if (!sameBytes(body, frame.body)) return "an acknowledgement changed across parse and encode";
  }
  return {};
}

// Settings from the node: read and checked as the handshake does, against a usual offer.
inline void checkSettings(crypto::ByteView body, Frame2RunStats& stats) {
  settings s;
  if (strictJSON(body, s) || s.validate()) return;
  ++stats.settings;
  hello h;
  h.SessionID = s.SessionID;
  h.Generation = 1;
  h.Features = std::vector<std::string>{"tcp", "udp", "credit", "flows-8192"};
  h.MaxChunk = MaxChunk;
  h.MaxDatagram = MaxDatagram;
  h.StreamWindow = 1048576;
  h.ConnectionWindow = 67108864;
  h.MaxFlows = 4096;
  (void)checkSettingsAgainstHello(s, h);
  (void)s.limits(7);
}

// A control stream: every message read is within its bounds and is written back the same.
inline std::string runControlStream(draxo::fuzz::MemoryCarrier& carrier, crypto::ByteView stream,
                                    Frame2RunStats& stats) {
  for (;;) {
    const std::size_t start = carrier.readOffset();
    auto m = draxo::fuzz::runToCompletion(readCtrl(carrier));
    if (!m) {
      stats.endedAtStreamEnd = start == stream.size() && runtime::is(m.error(), runtime::ErrorKind::endOfStream);
      return {};
    }
    ++stats.controls;
    if (m->payload.size() > maxHandshake) return "a control message above 4096 bytes was accepted";
    crypto::Bytes again;
    appendCtrl(again, *m);
    if (!sameBytes(again, stream.subspan(start, carrier.readOffset() - start))) {
      return "an accepted control message was written differently";
    }
    if (m->t == ctrlType::cAuthorized) (void)parseAuthorized(m->payload);
  }
}

// The first byte chooses the phase (bit 0: established), a control stream instead of a
// carrier (bit 1) and whether reads come one byte at a time (bit 3); the rest is the byte
// stream.
inline std::string runFrame2Input(crypto::ByteView data, Frame2RunStats* statsOut = nullptr) {
  Frame2RunStats unused;
  Frame2RunStats& stats = statsOut ? *statsOut : unused;
  if (data.empty()) return {};
  const std::uint8_t selector = data[0];
  const bool established = (selector & 1) != 0;
  const std::size_t piece = (selector & 8) != 0 ? 1 : 0;
  const crypto::ByteView stream = data.subspan(1);
  draxo::fuzz::MemoryCarrier carrier(crypto::Bytes(stream.begin(), stream.end()), piece);
  if ((selector & 2) != 0) return runControlStream(carrier, stream, stats);
  std::array<std::uint8_t, headerSize> hdr{};
  for (;;) {
    const std::size_t start = carrier.readOffset();
    auto frame = draxo::fuzz::runToCompletion(readFrame(carrier, hdr, established));
    if (!frame) {
      stats.endedAtStreamEnd =
          start == stream.size() && runtime::is(frame.error(), runtime::ErrorKind::endOfStream);
      return {};
    }
    ++stats.frames;
    const crypto::ByteView original = stream.subspan(start, carrier.readOffset() - start);
    if (auto broken = checkFrame(*frame, original, established, stats); !broken.empty()) return broken;
    if (frame->type == frameType::fSettings) checkSettings(frame->body, stats);
  }
}

}  // namespace korvel::core::draxo2::fuzz
