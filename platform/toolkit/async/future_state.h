#pragma once

// Internals shared by Future, Completer and Task: the completion state that all handles
// of one future share, and the resumer of a suspended coroutine. Not for direct use.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::async::detail {

// Resumes a suspended coroutine at most once. When every copy is dropped without having
// resumed it (the executor holding the resumption was destroyed), the frame is destroyed,
// so a torn-down test or app leaks no coroutine frames.
class CoroutineResumer {
 public:
  explicit CoroutineResumer(std::coroutine_handle<> handle) : _holder(std::make_shared<Holder>(handle)) {}
  void resume() const;

 private:
  struct Holder {
    explicit Holder(std::coroutine_handle<> h) : handle(h) {}
    ~Holder();
    std::coroutine_handle<> handle;
  };
  std::shared_ptr<Holder> _holder;
};

// What every future state has, whatever its value type. Always owned by a shared_ptr.
class FutureStateBase : public std::enable_shared_from_this<FutureStateBase> {
 public:
  // `home` runs callbacks attached where no executor is current (it may be null).
  explicit FutureStateBase(Executor* home) : _home(home) {}
  // Reports a failure nobody observed to the unhandled-error handler.
  virtual ~FutureStateBase();
  FutureStateBase(const FutureStateBase&) = delete;
  FutureStateBase& operator=(const FutureStateBase&) = delete;

  bool isReady() const;
  bool hasError() const;
  // The failure (null when pending or succeeded); reading it counts as handling it.
  std::exception_ptr error();
  void markObserved();

  // Runs fn once the future completes, on the executor current now (else the home one)
  // and inside the current zone; never inside the call that completes the future. Counts
  // as handling a failure.
  void addContinuation(std::function<void()> fn);

  // `report` false: the failure is never reported as unhandled (a broken promise).
  bool tryFail(std::exception_ptr error, bool report = true);

 protected:
  // Completes once: `store` runs under the lock to put the result in place.
  template <class Store>
  bool tryFinish(Store&& store) {
    std::vector<Continuation> ready;
    {
      std::lock_guard lock(_mutex);
      if (_ready) return false;
      store();
      _ready = true;
      ready.swap(_continuations);
    }
    dispatch(std::move(ready));
    return true;
  }

 private:
  // The waiter's executor is held through its remote: a continuation that completes after
  // that executor has gone (a test's executor, with a reply still in flight on the program's
  // own loop) is dropped instead of posted to freed memory.
  struct Continuation {
    std::shared_ptr<Executor::Remote> executor;
    Zone zone;
    std::function<void()> fn;
  };
  // Posts each continuation, holding this state alive until it has run, so callbacks need
  // not hold it themselves (a pending future and its callbacks never form a cycle).
  void dispatch(std::vector<Continuation> continuations);

  mutable std::mutex _mutex;
  bool _ready = false;
  bool _observed = false;
  bool _report = true;
  std::exception_ptr _error;
  Executor* _home;
  std::vector<Continuation> _continuations;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class FutureState final : public FutureStateBase {
 public:
  using FutureStateBase::FutureStateBase;

  bool trySetValue(Stored<T> value) {
    return tryFinish([&] { _value.emplace(std::move(value)); });
  }
  // Only after isReady() and without error: the value never changes once set.
  Stored<T>& value() { return *_value; }

 private:
  std::optional<Stored<T>> _value;
};

// co_await on a future state: resumes the awaiting coroutine on its executor, in its zone.
template <class T>
struct FutureAwaiter {
  std::shared_ptr<FutureState<T>> state;

  bool await_ready() const { return state->isReady(); }
  void await_suspend(std::coroutine_handle<> handle) {
    state->addContinuation([resumer = CoroutineResumer(handle)] { resumer.resume(); });
  }
  T await_resume() {
    if (std::exception_ptr error = state->error()) std::rethrow_exception(error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else if constexpr (std::is_copy_constructible_v<T>) {
      return state->value();  // each awaiter gets its own copy
    } else {
      return std::move(state->value());  // move-only results have one consumer
    }
  }
};

}  // namespace korvel::toolkit::async::detail
