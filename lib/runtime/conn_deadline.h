#pragma once

#include "lib/runtime/runtime.h"
#include "lib/runtime/wake_service.h"
#include "lib/time/clock.h"

#include <functional>
#include <memory>

namespace korvel::runtime::detail {

// One deadline of a connection (for its reads or for its writes): an absolute instant on
// the runtime's clock, zero meaning none, and a wake-up that calls the callback once the
// instant has passed, so that an operation already waiting learns of it.
//
// The owner's mutex guards every member call. The callback runs from the runtime's wake
// service (the clock's advance() on virtual time, a pool thread otherwise) without that
// mutex; it takes the mutex itself and checks expired() again, since a wake-up that was
// re-armed or stopped may still deliver a late call. It must not own the connection
// (capture a weak pointer): the wake service keeps a copy of it.
class ConnDeadline {
 public:
  explicit ConnDeadline(Runtime& runtime) : _wakes(runtime.wakeService()) {}
  ~ConnDeadline() { disarm(); }

  ConnDeadline(const ConnDeadline&) = delete;
  ConnDeadline& operator=(const ConnDeadline&) = delete;

  // Set once, before the first set().
  void setCallback(std::function<void()> onExpire) { _onExpire = std::move(onExpire); }

  // Sets or clears (zero) the deadline and re-arms the wake-up. An instant already past
  // leaves expired() true; the owner wakes its waiters itself after calling set().
  void set(time::MonoTime at);
  time::MonoTime at() const { return _at; }
  bool expired() const { return _at != time::MonoTime{} && _wakes->now() >= _at; }
  // Stops the wake-up for good (the connection closed).
  void stop();

 private:
  void disarm();

  std::shared_ptr<WakeService> _wakes;
  std::function<void()> _onExpire;
  time::MonoTime _at{};
  bool _stopped = false;
  WakeService::WakeId _wake = 0;
};

}  // namespace korvel::runtime::detail
