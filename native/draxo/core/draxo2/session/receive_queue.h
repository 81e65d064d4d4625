#pragma once

#include "lib/time/clock.h"

#include <cstdint>
#include <optional>

namespace korvel::core::draxo2 {

// What the receive budget knows of the session's current paths at one credit advertisement:
// the smallest known minimum round trip and the smallest queueing delay measured lately
// (none when no carrier has a fresh one).
struct receivePaths {
  std::optional<time::Duration> rtt;
  std::optional<time::Duration> delay;
};

// Limits the session credit a client advertises to its node to about twice the path's
// bandwidth-delay product, and grows it only while the access link shows little queueing
// delay, so the node does not fill the user's access queue. The session holds one (its
// `receiveQueue`) and feeds it at every credit advertisement, under the session mutex.
struct receiveQueueController {
  time::MonoTime at{};          // last rate sample
  time::MonoTime started{};     // first call; zero until then
  time::MonoTime peakAt{};      // when `peak` was set
  std::uint64_t bytes = 0;      // received bytes at the last sample
  double rate = 0;              // bytes per second, smoothed
  double peak = 0;              // bytes per second
  std::int64_t network = 0;     // current budget of data in flight, bytes
  time::MonoTime probeAt{};     // start of the running growth probe; zero when none
  time::MonoTime probeAfter{};  // growth is suspended before this
  double probeRate = 0;         // `rate` when the probe began

  // The budget from which the session credit edge is advertised, given everything the
  // session has received so far (frame bytes, headers included), its current paths, its
  // whole `dataBudget` and the data received and not yet read (`heldData`).
  std::int64_t budget(time::MonoTime now, std::uint64_t received, const receivePaths& paths,
                      std::int64_t dataBudget, std::int64_t heldData);
};

}  // namespace korvel::core::draxo2
