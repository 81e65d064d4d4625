#pragma once

// How long a moved tunnel's kept place (draxo/stop/draxo_stop.h) waits for the start that
// was to follow: a move whose start never comes (the app gave it up before asking) must not
// leave the machine's traffic held in an adapter nobody reads. When the wait ends with the
// place still held, the place is given up whole, as a plain disconnect gives it up.
//
//   ArmHeldPlaceDeadline(bridge);     // a stop kept the place (under engineLock)
//   DisarmHeldPlaceDeadline(bridge);  // a start took it over, or it was given up
//   CloseHeldPlaceDeadline(bridge);   // the shutdown, before it takes engineLock
//
// The deadline fires on a thread of the bridge's timer queue, which then takes engineLock;
// without a timer port the place waits for the next start, disconnect or the shutdown.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/win/timers/timer_queue_port.h"

namespace korvel::runner {

class VpnBridge;

inline constexpr std::chrono::seconds kHeldPlaceWait{15};

struct HeldPlaceDeadline {
  std::mutex lock;  // guards every field below; never held while taking engineLock
  std::unique_ptr<platform::win::TimerQueue> queue;  // made at the first arm
  platform::win::TimerId timer;
  std::uint64_t generation = 0;  // of the latest arm; a callback of an older one does nothing
  bool armed = false;
  bool closed = false;  // the shutdown closed the queue: no arm after it
};

void ArmHeldPlaceDeadline(VpnBridge& bridge);
void DisarmHeldPlaceDeadline(VpnBridge& bridge);
void CloseHeldPlaceDeadline(VpnBridge& bridge);

}  // namespace korvel::runner
