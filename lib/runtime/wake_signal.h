#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace korvel::runtime {

namespace detail {
struct WakeSignalState;
}

// A wake-up signal: a queue of capacity 1 whose posts never wait. Posting while a post is
// already pending changes nothing; a wait consumes the pending post. Copies share one
// signal. Typical use: "there is work, look again" from many producers to one worker loop.
class WakeSignal {
 public:
  WakeSignal();

  // Wakes one waiter, or leaves the signal pending. True when this post made it pending or
  // woke someone (false: a post was already pending).
  bool post();
  // Consumes a pending post without waiting.
  bool tryConsume();
  bool pending() const;
  // Waits for a post and consumes it; the token's error when the token ends first.
  asio::awaitable<Error> wait(CancelToken token = {}) const;

 private:
  friend class Select;
  std::shared_ptr<detail::WakeSignalState> _state;
};

}  // namespace korvel::runtime
