#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace korvel::runtime {

class Runtime;

namespace detail {
struct TimerState;
}

// Ticks every `period` on the runtime's clock, from its start or last reset. A tick is held
// until a wait consumes it; ticks that come while one is held merge into it (a slow
// consumer misses ticks rather than receiving a burst). Copies share one ticker.
class Ticker {
 public:
  // Throws std::invalid_argument for a period that is not positive.
  Ticker(Runtime& rt, time::Duration period);

  // Restarts with a new period from now; a held tick is dropped.
  void reset(time::Duration period);
  // No more ticks; a held tick is dropped.
  void stop();

  bool tryConsume();
  // Waits for the next tick (or takes a held one); the token's error when it ends first.
  asio::awaitable<Error> wait(CancelToken token = {}) const;

 private:
  friend class Select;
  std::shared_ptr<detail::TimerState> _state;
};

}  // namespace korvel::runtime
