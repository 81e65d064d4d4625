#pragma once

// What the bridge keeps of a moved tunnel's deadline (the functions that arm and fire it are in
// draxo/stop/held_place_deadline.h): plain data, so the bridge can hold it by value.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/win/timers/timer_queue_port.h"

namespace korvel::runner {

inline constexpr std::chrono::seconds kHeldPlaceWait{15};

struct HeldPlaceDeadline {
  std::mutex lock;  // guards every field below; never held while taking engineLock
  std::unique_ptr<platform::win::TimerQueue> queue;  // made at the first arm
  platform::win::TimerId timer;
  std::uint64_t generation = 0;  // of the latest arm; a callback of an older one does nothing
  bool armed = false;
  bool closed = false;  // the shutdown closed the queue: no arm after it
};

}  // namespace korvel::runner
