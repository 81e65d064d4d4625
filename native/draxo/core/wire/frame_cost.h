#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

// What a bucket of frames holds and gains: at most `burst` frames, `perSecond` more every
// second, and one more for every `bytesPerFrame` bytes of payload received (none when it
// is 0: frames whose bytes are no work of their own pay only with time).
struct FrameCostRates {
  std::uint64_t burst = 0;
  std::uint64_t perSecond = 0;
  std::uint64_t bytesPerFrame = 0;
};

// Every received frame costs a reader a fixed amount of work besides the work on its bytes
// (reading the header, the lock, the lookup, the queue entry); a node that spends its
// credit in one-byte frames makes the client do over a hundred times the work of the same
// credit in full frames. An honest node sends a frame per read of its destination: large
// frames when data flows fast, small ones only as fast as an interactive peer types or a
// chatty one answers. This meter holds the node to that.
//
// It is a bucket of frames with the given rates, and every frame takes one. With the data
// rates a frame of kData.bytesPerFrame bytes or more pays for itself; only a stream of
// small frames faster than kData.perSecond empties it. Not thread-safe: one reader uses it,
// under its own lock or from its one task.
class FrameCostMeter {
 public:
  // Data frames: a burst of 65536 frames, 16384 a second of any size, and a frame paid by
  // every 1024 bytes.
  static constexpr FrameCostRates kData{65536, 16384, 1024};

  explicit FrameCostMeter(FrameCostRates rates = kData);

  // Counts one frame with `payload` bytes received at `now`; false when the bucket is
  // empty: the node sends frames far smaller or far more often than any honest node would.
  bool admit(time::MonoTime now, std::size_t payload);

  const FrameCostRates& rates() const { return _rates; }

 private:
  // The level counts in units of 1/kUnit frame, so that bytes and time earn fractions.
  static constexpr std::int64_t kUnit = 1024;

  FrameCostRates _rates;
  std::int64_t _capacity;
  std::int64_t _level;
  time::MonoTime _last{};
};

}  // namespace korvel::core::draxo
