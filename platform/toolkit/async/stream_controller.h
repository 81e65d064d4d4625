#pragma once

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/stream_state.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace korvel::toolkit::async {

struct StreamOptions {
  // Broadcast: any number of listeners, each hearing only what is added while it listens.
  // Otherwise single-subscription: one listener ever, earlier events kept for it.
  bool broadcast = false;
  // Runs inside listen() when the stream goes from no listener to one (for a broadcast
  // stream, every time), while the stream is not closed.
  std::function<void()> onListen;
  // Runs when that listener period ends: the last listener cancelled or received done.
  // Once closed, the stream lets go of hooks that cannot run again, so a hook may capture
  // its controller without keeping it alive for ever.
  std::function<void()> onCancel;
};

// The writing end of a stream. Copies are handles on one stream. Used on the executor's
// thread only; a worker thread hands its values over with executor.post().
//
// Dropping the controller without close() leaves listeners waiting for ever: a producer
// closes what it opened.
template <class T>
class StreamController {
 public:
  explicit StreamController(Executor& executor, StreamOptions options = {})
      : _state(std::make_shared<detail::StreamState<T>>(executor, options.broadcast,
                                                        std::move(options.onListen),
                                                        std::move(options.onCancel))) {}

  static StreamController broadcast(Executor& executor) {
    return StreamController(executor, StreamOptions{.broadcast = true});
  }

  Stream<T> stream() const { return Stream<T>(_state); }

  // Each throws StateError once the controller is closed.
  void add(T value) { _state->add(detail::StreamEvent<T>(std::in_place_index<0>, std::move(value))); }
  void addError(std::exception_ptr error) {
    _state->add(detail::StreamEvent<T>(std::in_place_index<1>, std::move(error)));
  }
  template <class E>
  void addError(E error) {
    addError(std::make_exception_ptr(std::move(error)));
  }
  // Delivers done after the events before it. Closing twice is harmless.
  void close() {
    if (!_state->isClosed()) _state->add(detail::StreamEvent<T>(std::in_place_index<2>));
  }

  void setOnListen(std::function<void()> fn) { _state->setOnListen(std::move(fn)); }
  void setOnCancel(std::function<void()> fn) { _state->setOnCancel(std::move(fn)); }

  bool isClosed() const { return _state->isClosed(); }
  bool isBroadcast() const { return _state->isBroadcast(); }
  bool hasListener() const { return _state->hasListener(); }

 private:
  std::shared_ptr<detail::StreamState<T>> _state;
};

}  // namespace korvel::toolkit::async
