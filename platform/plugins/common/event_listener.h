#pragma once

// EventListener<E>: the one listener of a plugin's events, called later on the executor.
//
//   EventListener<TrayEvent> _events{executor};
//   _events.set([](const TrayEvent& e) { ... });
//   _events.publish(TrayEvent{...});     // posted; the listener set when it runs hears it
//                                         (not "emit": Qt defines that word as a macro)
//
// An event published while no listener is set, or whose listener was cleared before the post
// ran, goes nowhere. Posted work checks that the EventListener still exists.

#include <functional>
#include <memory>
#include <utility>

#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

template <class E>
class EventListener {
 public:
  using Listener = std::function<void(const E&)>;

  explicit EventListener(toolkit::async::Executor& executor)
      : _executor(executor), _listener(std::make_shared<Listener>()) {}

  void set(Listener listener) { *_listener = std::move(listener); }
  bool isSet() const { return static_cast<bool>(*_listener); }

  void publish(E event) {
    _executor.post([weak = std::weak_ptr(_listener), event = std::move(event)] {
      std::shared_ptr<Listener> slot = weak.lock();
      if (!slot || !*slot) return;
      Listener listener = *slot;  // a listener may replace itself
      listener(event);
    });
  }

 private:
  toolkit::async::Executor& _executor;
  std::shared_ptr<Listener> _listener;
};

}  // namespace korvel::plugins
