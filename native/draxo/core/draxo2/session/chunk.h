#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "lib/time/clock.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::core::draxo2 {

class Session;
struct carrier;
class stream;

// One unit of stream data: held by its stream's unacknowledged list and referenced by the
// carrier queues that hold a transmission of it. The payload is a shared buffer, so a copy
// queued on a second carrier never copies the bytes.
//
// The session mutex guards every field but `on`, `wrote` and `wstart`, which the carrier
// writers stamp without it.
struct chunk {
  std::uint32_t seq = 0;
  draxo::PayloadBuffer data;  // at most MaxChunk bytes

  std::shared_ptr<carrier> car;  // carrier of the latest transmission
  time::MonoTime sentAt{};       // when that transmission was queued
  time::MonoTime deadline{};     // retransmission deadline
  time::Duration rto{};          // retransmission time-out of that deadline
  int rtx = 0;                   // retransmissions so far

  bool inflight = false;  // counted in car's in-flight bytes

  // The carrier whose queue holds the current transmission (nullptr: none), and when that
  // carrier's writer finished and began the write of the frame holding it, in Unix
  // nanoseconds of the session clock (0: not written). The writer stamps them only while
  // `on` still names its carrier; `wrote` goes back to 0 at every transmission.
  std::atomic<carrier*> on{nullptr};
  std::atomic<std::int64_t> wrote{0};
  std::atomic<std::int64_t> wstart{0};

  bool hedged = false;              // a second copy went out on another carrier
  time::MonoTime copyAt{};          // the last recovery copy
  std::shared_ptr<stream> copyOf;   // set while counted in that stream's recoveryB

  std::size_t size() const { return data.size(); }

  // `wrote` as an instant of the session clock when the chunk was written, else `sentAt`.
  time::MonoTime wroteAt(const Session& s) const;

  // Clears `inflight` and `on`, and gives the chunk's bytes back to the recovery count of
  // `copyOf` (never below 0). The caller of an in-flight chunk also takes its length off
  // `car`'s in-flight bytes. Called with the session mutex held.
  void unset();
};

using chunkRef = std::shared_ptr<chunk>;

}  // namespace korvel::core::draxo2
