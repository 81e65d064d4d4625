#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/select.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvel::runtime {

enum class SendStatus { sent, full, closed };

namespace detail {

template <class T>
struct ChanState {
  explicit ChanState(std::size_t cap) : capacity(cap) {}

  // Under the mutex: hands buffered items to waiting receivers and lets waiting senders
  // into the freed room, until neither can move. Cases whose wait was taken elsewhere are
  // dropped on the way.
  void settleLocked(FinishList& finish);

  std::mutex mutex;
  const std::size_t capacity;
  std::deque<T> buffer;
  bool closed = false;
  CaseList receivers;
  CaseList senders;
};

}  // namespace detail

// Receives one item from a channel inside a Select. After the wait, when fired(): `value`
// holds the item, or is empty when the channel was closed and drained.
template <class T>
class RecvCase final : public Case {
 public:
  explicit RecvCase(std::shared_ptr<detail::ChanState<T>> state) : _state(std::move(state)) {}

  std::optional<T> value;
  bool closed() const { return fired() && !value.has_value(); }

 protected:
  void arm() override {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (!_state->buffer.empty()) {
      if (!claim()) return;
      value.emplace(std::move(_state->buffer.front()));
      _state->buffer.pop_front();
      finish.add(core());
      _state->settleLocked(finish);
    } else if (_state->closed) {
      if (claim()) finish.add(core());
    } else {
      _state->receivers.pushBack(this);
    }
  }
  void disarm() override {
    std::lock_guard lock(_state->mutex);
    _state->receivers.remove(this);
  }

 private:
  template <class U>
  friend struct detail::ChanState;
  std::shared_ptr<detail::ChanState<T>> _state;
};

// Sends one item inside a Select. After the wait, when fired(): sent() tells whether the
// item went into the channel (false: the channel was closed, and `item` still holds it).
// When another case fired, `item` also still holds it: nothing was sent.
template <class T>
class SendCase final : public Case {
 public:
  SendCase(std::shared_ptr<detail::ChanState<T>> state, T value) : item(std::move(value)), _state(std::move(state)) {}

  std::optional<T> item;
  bool sent() const { return fired() && !item.has_value(); }

 protected:
  void arm() override {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (_state->closed) {
      if (claim()) finish.add(core());
    } else if (_state->buffer.size() < _state->capacity) {
      if (!claim()) return;
      _state->buffer.push_back(std::move(*item));
      item.reset();
      finish.add(core());
      _state->settleLocked(finish);
    } else {
      _state->senders.pushBack(this);
    }
  }
  void disarm() override {
    std::lock_guard lock(_state->mutex);
    _state->senders.remove(this);
  }

 private:
  template <class U>
  friend struct detail::ChanState;
  std::shared_ptr<detail::ChanState<T>> _state;
};

namespace detail {

template <class T>
void ChanState<T>::settleLocked(FinishList& finish) {
  for (;;) {
    bool moved = false;
    while (!buffer.empty() && !receivers.empty()) {
      auto* r = receivers.claimFront<RecvCase<T>>();
      if (!r) break;
      r->value.emplace(std::move(buffer.front()));
      buffer.pop_front();
      finish.add(r->core());
      moved = true;
    }
    while (buffer.size() < capacity && !senders.empty()) {
      auto* s = senders.claimFront<SendCase<T>>();
      if (!s) break;
      buffer.push_back(std::move(*s->item));
      s->item.reset();
      finish.add(s->core());
      moved = true;
    }
    if (!moved) return;
  }
}

}  // namespace detail

// A bounded channel (capacity at least 1), safe with many producers and consumers on any
// threads. Copies share one channel. Items leave in the order they entered; waiting
// receivers and senders are served first come, first served.
//
// close() ends sending; receivers still get what is buffered, then "closed". Closing twice
// is harmless.
template <class T>
class Chan {
 public:
  explicit Chan(std::size_t capacity) : _state(make(capacity)) {}

  SendStatus trySend(T&& item) { return trySendImpl(item); }
  SendStatus trySend(const T& item) {
    T copy(item);
    return trySendImpl(copy);
  }
  // Leaves `item` untouched unless it was sent.
  SendStatus trySendFrom(T& item) { return trySendImpl(item); }

  // An item when one is buffered; nullopt when empty (or closed and drained: see drained()).
  std::optional<T> tryRecv() {
    std::optional<T> out;
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (_state->buffer.empty()) return out;
    out.emplace(std::move(_state->buffer.front()));
    _state->buffer.pop_front();
    _state->settleLocked(finish);
    return out;
  }

  // Waits for room. Errors: kind closed when the channel is (or gets) closed, the token's
  // error when it ends first; the item is dropped then.
  asio::awaitable<Error> send(T item, CancelToken token = {}) const {
    return sendLoop(*this, std::move(item), std::move(token));
  }
  // Waits for an item. Errors: kind closed once closed and drained, the token's error when
  // it ends first (no item is taken then).
  asio::awaitable<Result<T>> recv(CancelToken token = {}) const { return recvLoop(*this, std::move(token)); }

  // True when this call closed it.
  bool close() {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (_state->closed) return false;
    _state->closed = true;
    // Receivers wait only on an empty buffer; senders keep their items.
    while (Case* c = _state->receivers.template claimFront<Case>()) finish.add(c->core());
    while (Case* c = _state->senders.template claimFront<Case>()) finish.add(c->core());
    return true;
  }

  std::size_t size() const {
    std::lock_guard lock(_state->mutex);
    return _state->buffer.size();
  }
  std::size_t capacity() const { return _state->capacity; }
  bool isClosed() const {
    std::lock_guard lock(_state->mutex);
    return _state->closed;
  }
  // Closed with nothing left to receive.
  bool drained() const {
    std::lock_guard lock(_state->mutex);
    return _state->closed && _state->buffer.empty();
  }

  static Error closedError() { return Error::make(ErrorKind::closed, "channel closed"); }

 private:
  friend class Select;

  static std::shared_ptr<detail::ChanState<T>> make(std::size_t capacity) {
    if (capacity == 0) throw std::invalid_argument("a Chan needs a capacity of at least 1");
    return std::make_shared<detail::ChanState<T>>(capacity);
  }

  SendStatus trySendImpl(T& item) {
    detail::FinishList finish;
    std::lock_guard lock(_state->mutex);
    if (_state->closed) return SendStatus::closed;
    if (_state->buffer.size() >= _state->capacity) return SendStatus::full;
    _state->buffer.push_back(std::move(item));
    _state->settleLocked(finish);
    return SendStatus::sent;
  }

  static asio::awaitable<Error> sendLoop(Chan chan, T item, CancelToken token) {
    if (token.isDone()) co_return token.err();
    switch (chan.trySendFrom(item)) {
      case SendStatus::sent: co_return Error();
      case SendStatus::closed: co_return closedError();
      case SendStatus::full: break;
    }
    Select select;
    select.done(token);
    auto& put = select.send(chan, std::move(item));
    co_await select.wait();
    if (!put.fired()) co_return token.err();
    co_return put.sent() ? Error() : closedError();
  }

  static asio::awaitable<Result<T>> recvLoop(Chan chan, CancelToken token) {
    if (token.isDone()) co_return token.err();
    if (auto item = chan.tryRecv()) co_return std::move(*item);
    Select select;
    select.done(token);
    auto& got = select.recv(chan);
    co_await select.wait();
    if (!got.fired()) co_return token.err();
    if (!got.value) co_return closedError();
    co_return std::move(*got.value);
  }

  std::shared_ptr<detail::ChanState<T>> _state;
};

template <class T>
RecvCase<T>& Select::recv(Chan<T> chan) {
  return add<RecvCase<T>>(std::move(chan._state));
}

template <class T>
SendCase<T>& Select::send(Chan<T> chan, T item) {
  return add<SendCase<T>>(std::move(chan._state), std::move(item));
}

}  // namespace korvel::runtime
