#pragma once

#include <cstdint>
#include <memory>

#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::core::draxo2 {

struct chunk;

// The send class of a queued frame, which chooses its carrier queue. ACKs, probes and
// probe answers never enter a class queue (they have slots of their own).
enum frameClass : std::uint8_t {
  clsControl = 0,  // every frame type not named below, and chunks of the control stream
  clsLatency = 1,  // chunks of interactive priority, datagrams of latency-sensitive associations
  clsDgram = 2,    // other datagrams
  clsBulk = 3,     // other chunks
};
inline constexpr std::size_t nClass = 4;

// What a queued frame costs in every queue budget, whatever its type: its payload plus
// the 16-byte frame header and the 12 bytes of chunk fields.
inline constexpr std::int64_t frameOverhead = static_cast<std::int64_t>(headerSize) + chunkFields;

// One frame waiting in a carrier queue; copied by value into and out of the queue (the
// payload is shared, never copied).
struct outFrame {
  frameType t{};
  // First header field of a chunk or datagram (stream or association id); for fAck and
  // fAck2 the stream id under which ACKs coalesce.
  std::uint32_t a = 0;
  std::uint32_t b = 0;  // chunk sequence or datagram sequence
  std::uint32_t c = 0;  // stream or session generation
  draxo::PayloadBuffer data;
  time::MonoTime expires{};  // the writer drops the frame once this has passed; zero = never
  bool small = false;        // counts against the writer cap (every frame but chunk frames)
  std::shared_ptr<chunk> ch;  // the stream chunk this frame carries, if any
  bool hedge = false;         // a second copy of a chunk sent on another carrier
  bool prio = false;          // a chunk of interactive priority
  bool latency = false;       // a datagram of a latency-sensitive association

  // The accounted size (payload + 28).
  std::int64_t size() const { return static_cast<std::int64_t>(data.size()) + frameOverhead; }
  frameClass cls() const;
  bool isAck() const { return t == frameType::fAck || t == frameType::fAck2; }
};

}  // namespace korvel::core::draxo2
