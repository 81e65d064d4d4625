#pragma once

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream_state.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace korvel::toolkit::async {

// A listener's hold on a stream. Copies share one subscription; dropping every copy does
// NOT end it (a listener that must stop, e.g. one that captures an object being destroyed,
// calls cancel() or keeps a ScopedSubscription).
class StreamSubscription {
 public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::shared_ptr<detail::SubscriptionBase> subscription)
      : _subscription(std::move(subscription)) {}

  // No event reaches the listener after this, not even one already on its way. Idempotent.
  void cancel() {
    if (_subscription) _subscription->cancel();
  }
  // False once cancelled or once done was delivered.
  bool isActive() const { return _subscription && _subscription->isActive(); }

 private:
  std::shared_ptr<detail::SubscriptionBase> _subscription;
};

// Cancels its subscription when destroyed.
class ScopedSubscription {
 public:
  ScopedSubscription() = default;
  ScopedSubscription(StreamSubscription subscription) : _subscription(std::move(subscription)) {}
  ScopedSubscription(ScopedSubscription&& other) noexcept
      : _subscription(std::exchange(other._subscription, {})) {}
  ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
    if (this != &other) {
      _subscription.cancel();
      _subscription = std::exchange(other._subscription, {});
    }
    return *this;
  }
  ~ScopedSubscription() { _subscription.cancel(); }

  void cancel() { _subscription.cancel(); }
  bool isActive() const { return _subscription.isActive(); }

 private:
  StreamSubscription _subscription;
};

// The reading end of a StreamController: a sequence of data events and errors ended by done.
//
// Events reach listeners asynchronously, each in a task of its own on the controller's
// executor, in the order they were added. A single-subscription stream has at most one
// listener in its life (a second listen() throws StateError) and keeps what was added
// before that listener came; a broadcast stream hands each event to the listeners it has
// when the event is added. Errors do not end a stream. An error that reaches a listener
// without onError goes to the unhandled-error handler (unhandled_error.h), never lost silently.
// Listening, like everything here but the executor's post(), happens on the executor's thread.
template <class T>
class Stream {
 public:
  using OnData = std::function<void(const T&)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using OnDone = std::function<void()>;

  explicit Stream(std::shared_ptr<detail::StreamState<T>> state) : _state(std::move(state)) {}

  StreamSubscription listen(OnData onData, OnError onError = {}, OnDone onDone = {}) const {
    return StreamSubscription(
        _state->listen(detail::StreamCallbacks<T>{std::move(onData), std::move(onError), std::move(onDone)}));
  }

  // The first data event, or the first error; StateError when the stream ends empty.
  // Listens (so a single-subscription stream is used up) and cancels after that one event.
  Future<T> first() const {
    Completer<T> result;
    // The callbacks reach their own subscription weakly: were it strong, a stream that is
    // abandoned without closing would keep the subscription and the completer alive for
    // ever, instead of failing the future as a broken promise.
    auto self = std::make_shared<std::weak_ptr<detail::SubscriptionBase>>();
    auto finish = [self] {
      if (auto subscription = self->lock()) subscription->cancel();
    };
    *self = _state->listen(detail::StreamCallbacks<T>{
        [result, finish](const T& value) {
          result.tryComplete(value);
          finish();
        },
        [result, finish](std::exception_ptr error) {
          result.tryCompleteError(std::move(error));
          finish();
        },
        [result] { result.tryCompleteError(std::make_exception_ptr(StateError("Stream has no elements"))); }});
    return result.future();
  }

  bool isBroadcast() const { return _state->isBroadcast(); }

 private:
  std::shared_ptr<detail::StreamState<T>> _state;
};

}  // namespace korvel::toolkit::async
