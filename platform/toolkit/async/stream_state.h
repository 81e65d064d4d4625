#pragma once

// The shared insides of StreamController, Stream and StreamSubscription. Include
// stream.h or stream_controller.h instead.

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/zone.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::toolkit::async::detail {

// What StreamSubscription needs without knowing the element type.
class SubscriptionBase {
 public:
  virtual ~SubscriptionBase() = default;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

template <class T>
struct StreamCallbacks {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

struct StreamDone {};

// One event, shared by every listener it goes to. Indexed so that T may be any type.
template <class T>
using StreamEvent = std::variant<T, std::exception_ptr, StreamDone>;

template <class T>
class StreamState;

template <class T>
class Subscription final : public SubscriptionBase {
 public:
  Subscription(std::weak_ptr<StreamState<T>> state, StreamCallbacks<T> callbacks)
      : _state(std::move(state)),
        _callbacks(std::make_shared<const StreamCallbacks<T>>(std::move(callbacks))),
        _zone(Zone::current()) {}

  void cancel() override {
    if (!_active) return;
    end();
  }
  bool isActive() const override { return _active; }

  // The zone listen() was called in: callbacks run there, not in the producer's.
  const Zone& zone() const { return _zone; }

  // Runs on the executor, one posted task per event, so events keep their order.
  void deliver(const StreamEvent<T>& event) {
    if (!_active) return;
    // A local reference: the callback may cancel this subscription, which drops _callbacks.
    const auto callbacks = _callbacks;
    switch (event.index()) {
      case 0:
        if (callbacks->onData) callbacks->onData(std::get<0>(event));
        break;
      case 1:
        if (callbacks->onError) {
          callbacks->onError(std::get<1>(event));
        } else {
          // Nobody handles it; it must not vanish.
          reportUnhandledError(std::get<1>(event), "stream error without onError");
        }
        break;
      default:
        end();
        if (callbacks->onDone) callbacks->onDone();
        break;
    }
  }

 private:
  void end();

  std::weak_ptr<StreamState<T>> _state;
  std::shared_ptr<const StreamCallbacks<T>> _callbacks;
  Zone _zone;
  bool _active = true;
};

template <class T>
class StreamState final : public std::enable_shared_from_this<StreamState<T>> {
 public:
  StreamState(Executor& executor, bool broadcast, std::function<void()> onListen,
              std::function<void()> onCancel)
      : _executor(executor),
        _broadcast(broadcast),
        _onListen(std::move(onListen)),
        _onCancel(std::move(onCancel)) {}

  Executor& executor() const { return _executor; }
  bool isBroadcast() const { return _broadcast; }
  bool isClosed() const { return _closed; }
  bool hasListener() const { return !_subscriptions.empty(); }

  void setOnListen(std::function<void()> fn) { _onListen = std::move(fn); }
  void setOnCancel(std::function<void()> fn) { _onCancel = std::move(fn); }

  void add(StreamEvent<T> event) {
    if (_closed) throw StateError("StreamController: event added after close");
    if (event.index() == 2) {
      _closed = true;
      // Hooks that can never run again go now: a hook often captures the controller,
      // which would otherwise keep this state alive in a cycle.
      _onListen = nullptr;
      if (!_hooked) _onCancel = nullptr;
    }
    auto shared = std::make_shared<const StreamEvent<T>>(std::move(event));
    if (!_broadcast && !_listenedOnce) {
      _buffer.push_back(std::move(shared));
      return;
    }
    // Broadcast events go to the listeners of this moment only.
    for (const auto& subscription : _subscriptions) post(subscription, shared);
  }

  std::shared_ptr<Subscription<T>> listen(StreamCallbacks<T> callbacks) {
    if (!_broadcast && _listenedOnce) {
      throw StateError("Stream: a single-subscription stream has already been listened to");
    }
    _listenedOnce = true;
    auto subscription = std::make_shared<Subscription<T>>(this->weak_from_this(), std::move(callbacks));
    if (_broadcast && _closed) {
      // A late listener of a finished broadcast stream only hears that it is done.
      post(subscription, std::make_shared<const StreamEvent<T>>(std::in_place_index<2>));
      return subscription;
    }
    _subscriptions.push_back(subscription);
    for (auto& event : std::exchange(_buffer, {})) post(subscription, event);
    // The hooks come in pairs: onCancel follows only an onListen that ran.
    if (_subscriptions.size() == 1 && !_closed) {
      _hooked = true;
      // Called through a copy: the hook may close the stream, which drops _onListen.
      if (auto hook = _onListen) hook();
    }
    return subscription;
  }

  void detach(const Subscription<T>* subscription) {
    auto it = std::find_if(_subscriptions.begin(), _subscriptions.end(),
                           [subscription](const auto& s) { return s.get() == subscription; });
    if (it == _subscriptions.end()) return;
    _subscriptions.erase(it);
    if (_subscriptions.empty() && _hooked) {
      _hooked = false;
      auto hook = _onCancel;
      if (_closed) _onCancel = nullptr;
      if (hook) hook();
    }
  }

 private:
  void post(const std::shared_ptr<Subscription<T>>& subscription,
            std::shared_ptr<const StreamEvent<T>> event) {
    _executor.postInZone(subscription->zone(),
                         [subscription, event = std::move(event)] { subscription->deliver(*event); });
  }

  Executor& _executor;
  const bool _broadcast;
  std::function<void()> _onListen;
  std::function<void()> _onCancel;
  std::vector<std::shared_ptr<Subscription<T>>> _subscriptions;
  // Events of a single-subscription stream before its listener came.
  std::vector<std::shared_ptr<const StreamEvent<T>>> _buffer;
  bool _listenedOnce = false;
  bool _closed = false;
  bool _hooked = false;
};

template <class T>
void Subscription<T>::end() {
  _active = false;
  _callbacks.reset();
  if (auto state = _state.lock()) state->detach(this);
}

}  // namespace korvel::toolkit::async::detail
