#pragma once

#include "lib/time/clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace korvel::netstack {

class Stack;

namespace detail {
struct StackTimerState;
}

// A one-shot, re-armable timer whose callback runs on the stack's strand, on the stack's
// runtime clock (virtual time in tests). For protocol timers: retransmission, persist,
// keep-alive, TIME-WAIT, reassembly.
//
// Every member is called on the strand. A fire that was already on its way when the timer
// was reset or stopped is discarded, so the callback only ever sees the current arming.
// Destroying the timer stops it; a stopped stack fires no timers.
class StackTimer {
 public:
  StackTimer(Stack& stack, std::function<void()> onFire);
  ~StackTimer();
  StackTimer(const StackTimer&) = delete;
  StackTimer& operator=(const StackTimer&) = delete;

  void resetAt(time::MonoTime at);
  void reset(time::Duration delay);
  // True when it was armed.
  bool stop();
  bool armed() const;
  // The instant of the current arming (meaningful while armed()).
  time::MonoTime deadline() const;

 private:
  std::shared_ptr<detail::StackTimerState> _state;
};

}  // namespace korvel::netstack
