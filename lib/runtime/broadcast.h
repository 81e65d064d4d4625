#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/select.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>

namespace korvel::runtime {

class Runtime;

namespace detail {
struct BroadcastState;
}

// A change signal for many waiters: a generation counter that notify() raises, waking
// every waiter. A waiter reads generation() together with the state it looks at (under the
// owner's mutex), releases the mutex and waits for a change after that generation, so a
// change made in between is never missed; then it re-checks the state. (A signal that is
// closed and replaced on every change.) Copies share one signal.
class Broadcast {
 public:
  Broadcast();

  std::uint64_t generation() const;
  // Raises the generation and wakes every waiter; from any thread, never blocks.
  void notify();

  // Waits until the generation differs from `seen` and answers the new one; the token's
  // error when it ends first.
  asio::awaitable<Result<std::uint64_t>> waitChange(std::uint64_t seen, CancelToken token = {}) const;
  // The same with a deadline on the runtime's clock (deadline exceeded when it passes).
  asio::awaitable<Result<std::uint64_t>> waitChangeUntil(std::uint64_t seen, Runtime& rt, time::MonoTime deadline,
                                                         CancelToken token = {}) const;

 private:
  friend class Select;
  friend class ChangeCase;
  std::shared_ptr<detail::BroadcastState> _state;
};

// A broadcast change inside a Select; after the wait, when fired(), `generation` is the
// generation seen.
class ChangeCase final : public Case {
 public:
  ChangeCase(std::shared_ptr<detail::BroadcastState> state, std::uint64_t seen);
  std::uint64_t generation = 0;

 protected:
  void arm() override;
  void disarm() override;

 private:
  friend struct detail::BroadcastState;
  std::shared_ptr<detail::BroadcastState> _state;
  std::uint64_t _seen;
};

}  // namespace korvel::runtime
