#pragma once

#include "lib/time/clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace asio {
class io_context;
}

namespace korvel::time {
class VirtualClock;
}

namespace korvel::runtime::detail {

// Callbacks at monotonic instants for the runtime's timers and token deadlines: on a
// VirtualClock, its wake-ups (run by advance()); on a real clock, one Asio timer on the
// runtime's context (run on a pool thread). Callbacks run without any lock of the service.
//
// Shared (tokens and timers keep it): once the runtime closes it, scheduling does nothing
// and cancelling answers false, so a token that outlives its runtime is harmless.
class WakeService {
 public:
  using WakeId = std::uint64_t;  // 0 is never a valid id

  virtual ~WakeService() = default;
  virtual time::MonoTime now() const = 0;
  virtual WakeId scheduleAt(time::MonoTime at, std::function<void()> fn) = 0;
  // True when the wake-up was still pending (it will now never run).
  virtual bool cancel(WakeId id) = 0;
  virtual void close() = 0;
};

std::shared_ptr<WakeService> makeVirtualWakeService(time::VirtualClock& clock);
std::shared_ptr<WakeService> makeAsioWakeService(time::Clock& clock, asio::io_context& context);

}  // namespace korvel::runtime::detail
