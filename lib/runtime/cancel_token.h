#pragma once

#include "lib/runtime/error.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvel::runtime {

class Runtime;

namespace detail {
struct CancelState;
struct TokenValue;
}  // namespace detail

// The key of a value carried by tokens. Keys compare by identity: define each once, as a
// namespace-scope or static object.
template <class T>
class ContextKey {
 public:
  explicit constexpr ContextKey(const char* name) : _name(name) {}
  ContextKey(const ContextKey&) = delete;
  ContextKey& operator=(const ContextKey&) = delete;
  const char* name() const { return _name; }

 private:
  const char* _name;
};

// Ends the token it came with (idempotent; copies end the same token). The token's err()
// is then "cancelled"; cause() answers the given cause, or err() when none is given.
// Cancelling also detaches the token from its parent and drops its deadline timer, so
// call it when the work is done even if nothing went wrong.
class CancelFunc {
 public:
  CancelFunc() = default;
  void operator()() const;
  void operator()(Error cause) const;
  explicit operator bool() const { return static_cast<bool>(_state); }

 private:
  friend class CancelToken;
  explicit CancelFunc(std::shared_ptr<detail::CancelState> state) : _state(std::move(state)) {}
  std::shared_ptr<detail::CancelState> _state;
};

// An end callback's registration. Dropping it leaves the callback registered.
class CallbackRegistration {
 public:
  CallbackRegistration() = default;
  // True when this call stopped the callback from running (false once it has started or
  // run, or when already released).
  bool release();

 private:
  friend class CancelToken;
  CallbackRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
      : _state(std::move(state)), _id(id) {}
  std::weak_ptr<detail::CancelState> _state;
  std::uint64_t _id = 0;
};

// A cancellation token: a tree of tokens that end when cancelled, when their deadline
// passes or when their parent ends, plus values inherited by children. A token is a cheap handle; copies share one token. Thread-safe: cancel, read
// and wait from any thread.
//
//   auto [token, cancel] = parent.withTimeout(rt, 5s);
//   ... co_await chan.recv(token) ...
//   cancel();
struct WithCancel;

class CancelToken {
 public:
  // The background root: never ends, has no deadline and no values.
  CancelToken();
  static CancelToken background() { return CancelToken(); }

  // A child that ends with its parent or when cancelled.
  WithCancel withCancel() const;
  // A child that also ends at `deadline` (err() deadline exceeded). Its deadline is the
  // earlier of this one and the parent's. A deadline already past ends it at once.
  WithCancel withDeadline(Runtime& rt, time::MonoTime deadline) const;
  WithCancel withTimeout(Runtime& rt, time::Duration timeout) const;
  // A token with this one's values but neither its cancellation nor its deadline; it ends
  // only when cancelled itself, and deadlines of its own come from its children
  // (parent.withoutCancel().token.withTimeout(rt, 5s) outlives the parent's end).
  WithCancel withoutCancel() const;
  // This token (same cancellation and deadline) carrying one more value.
  template <class T>
  CancelToken withValue(const ContextKey<T>& key, T value) const {
    return withAnyValue(&key, std::any(std::move(value)));
  }
  // The nearest value under `key` (this token's, then its parents'), or nullptr.
  template <class T>
  const T* value(const ContextKey<T>& key) const {
    const std::any* found = findValue(&key);
    return found ? std::any_cast<T>(found) : nullptr;
  }

  bool isDone() const;
  // No error while live; once ended, cancelled or deadline exceeded (kinds of this table).
  Error err() const;
  // The cause given to the cancel call (or inherited from the parent's end); err() when the
  // token ended without one; no error while live.
  Error cause() const;
  std::optional<time::MonoTime> deadline() const;
  // False for tokens that can never end (the background root), which waits can skip.
  bool canEnd() const;

  // Runs fn once when the token ends, on the thread that ends it (after the token's state
  // is updated, outside its locks); at once, on this thread, when it has already ended.
  // Keep fn short and non-blocking.
  [[nodiscard]] CallbackRegistration onDone(std::function<void()> fn) const;

  // Waits for the end and answers err().
  asio::awaitable<Error> done() const;
  // The same, blocking a thread outside any runtime.
  Error waitBlocking() const;

  bool sameToken(const CancelToken& other) const { return _state == other._state; }

 private:
  friend class Select;
  CancelToken(std::shared_ptr<detail::CancelState> state, std::shared_ptr<const detail::TokenValue> values)
      : _state(std::move(state)), _values(std::move(values)) {}
  CancelToken withAnyValue(const void* key, std::any value) const;
  const std::any* findValue(const void* key) const;
  WithCancel makeChild(Runtime* rt, std::optional<time::MonoTime> deadline) const;

  std::shared_ptr<detail::CancelState> _state;
  std::shared_ptr<const detail::TokenValue> _values;
};

// A child token and the function that cancels it.
struct WithCancel {
  CancelToken token;
  CancelFunc cancel;
};

}  // namespace korvel::runtime
