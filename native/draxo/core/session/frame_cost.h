#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

// Every received frame costs the session's reader a fixed amount of work besides the work
// on its bytes (reading the header, the lock, the lookup, the queue entry); a node that
// spends its credit in one-byte frames makes the client do over a hundred times the work
// of the same credit in full frames. An honest node sends a frame per read of its
// destination: large frames when data flows fast, small ones only as fast as an
// interactive peer types or a chatty one answers. This meter holds the node to that.
//
// It is a bucket of frames: it holds at most kFrameBurst, gains kFramesPerSecond over time
// and one more for every kBytesPerFrame bytes of payload received, and every frame takes
// one. A frame of kBytesPerFrame bytes or more pays for itself; only a stream of small
// frames faster than kFramesPerSecond empties it. Not thread-safe: the session's reader
// uses it under the session mutex.
class FrameCostMeter {
 public:
  // The frames a node may send in a burst, whatever their size.
  static constexpr std::uint64_t kFrameBurst = 65536;
  // The frames of any size it may send every second beyond what their bytes pay for.
  static constexpr std::uint64_t kFramesPerSecond = 16384;
  // Payload bytes that pay for one frame.
  static constexpr std::uint64_t kBytesPerFrame = 1024;

  // Counts one frame with `payload` bytes received at `now`; false when the bucket is
  // empty: the node sends frames far smaller than any honest node would.
  bool admit(time::MonoTime now, std::size_t payload);

 private:
  // In bytes: a frame takes kBytesPerFrame, time and payload add to it.
  static constexpr std::int64_t kCapacity = static_cast<std::int64_t>(kFrameBurst * kBytesPerFrame);
  std::int64_t _level = kCapacity;
  time::MonoTime _last{};
};

}  // namespace korvel::core::draxo
