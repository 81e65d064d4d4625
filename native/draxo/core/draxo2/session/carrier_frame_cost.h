#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/runtime/error.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/frame_cost.h"

namespace korvel::core::draxo2 {

// What the frames of one carrier may cost its reader: every frame costs a header read, a
// dispatch and mostly the session lock, whatever its size, so a node that sends one-byte
// chunks or a stream of acknowledgements nobody asked for makes the client work far beyond
// what the bytes are worth. Two buckets of frames (draxo::FrameCostMeter):
//   - data frames (chunks and datagrams) pay with their own data bytes, at the data rates
//     protocol 1 holds its frames to;
//   - every other frame (acknowledgements, probes and their echoes, end marks, resumes,
//     byes, credit probes) answers what this session sent: those pay with the bytes of
//     chunks and datagrams the session sent over all its carriers, so a fast upload earns
//     every acknowledgement it draws; beyond that a node may send them at kAnswers'
//     rate, far above the probe echoes and window updates of an honest node.
// Past either bucket the carrier is lost with the reason; the session carries on over its
// other carriers. Kept by the carrier's reader task alone.
class carrierFrameCost {
 public:
  static constexpr draxo::FrameCostRates kData = draxo::FrameCostMeter::kData;
  static constexpr draxo::FrameCostRates kAnswers{65536, 16384, 1024};

  // Counts one frame of type `t` with a body of `body` bytes, read at `now`, when the
  // session had sent `sent` bytes of chunks and datagrams in all; the error that costs the
  // carrier once the node has gone past the ceiling, else none.
  runtime::Error admit(frameType t, std::size_t body, std::uint64_t sent, time::MonoTime now);

  // The frames counted so far, the refused one included.
  std::uint64_t frames() const { return _frames; }

 private:
  draxo::FrameCostMeter _data{kData};
  draxo::FrameCostMeter _answers{kAnswers};
  std::uint64_t _sentSeen = 0;
  std::uint64_t _frames = 0;
};

}  // namespace korvel::core::draxo2
