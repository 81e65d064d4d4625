#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>

namespace korvel::runtime {

class Runtime;

namespace detail {
struct TimerState;
}

// A resettable timer on the runtime's clock (virtual or real). Copies share one timer.
//
// It fires once per arming; the fire is held (like a value in a channel of capacity 1)
// until a wait consumes it. reset() and stop() discard a held fire and make any earlier
// arming's fire impossible, so a wait after reset() never sees a stale fire: it completes
// at the new deadline, or never when stopped.
class Timer {
 public:
  explicit Timer(Runtime& rt);

  // Arms (or re-arms) for `at`; an instant already past fires at once.
  void resetAt(time::MonoTime at);
  void reset(time::Duration delay);
  // Disarms. True when this stopped an arming that had not fired yet.
  bool stop();

  // Armed and not yet fired.
  bool armed() const;
  std::optional<time::MonoTime> deadline() const;
  // Takes a held fire without waiting.
  bool tryConsume();
  // Waits for the fire of the current arming and consumes it; the token's error when the
  // token ends first.
  asio::awaitable<Error> wait(CancelToken token = {}) const;

 private:
  friend class Select;
  std::shared_ptr<detail::TimerState> _state;
};

// Sleeps on the runtime's clock; no error at the end of the sleep, else the token's error.
asio::awaitable<Error> sleepFor(Runtime& rt, time::Duration delay, CancelToken token = {});
asio::awaitable<Error> sleepUntil(Runtime& rt, time::MonoTime at, CancelToken token = {});

}  // namespace korvel::runtime
