#pragma once

// Future<T> and Completer<T> (T may be void): one result, shared by any number of waiters.
//
//   Completer<Profile> done;                 // its executor: Executor::current()
//   Future<Profile> f = done.future();       // copies share one state (single-flight work)
//   f.onComplete([](const Future<Profile>& r) { if (r.hasError()) ...; else use(r.value()); });
//   Future<int> n = f.then([](const Profile& p) { return p.size(); });   // errors pass through
//   Profile p = co_await f;                  // inside a Task; rethrows the failure
//   done.complete(profile);  /  done.completeError(std::make_exception_ptr(ApiException("..")));
//
// Rules:
//  - Callbacks and resumed awaiters run on the executor that was current where they were
//    attached (else the completer's), inside the zone they were attached in, and never
//    synchronously inside complete(): like an event loop's microtasks.
//  - Completing twice throws StateError("Future already completed"); tryComplete and
//    tryCompleteError answer false instead (for races such as timeouts).
//  - complete/completeError may be called from any thread (a worker handing back a result).
//  - A failure that nobody observes (awaits, onComplete, then, error(), value(), ignore())
//    is reported to the unhandled-error handler when the last handle goes.
//  - When the last Completer of a pending future is dropped, the future fails with
//    BrokenPromiseException rather than leaving its awaiters waiting forever.
//  - co_await on a future that is already complete goes on at once, without a hop.
//  - Attaching a callback (or awaiting) with no current executor and no completer's
//    executor throws std::logic_error.
//  - tryCompleteFrom(done) forwards a completed future's value or failure.
//  - co_await and value() copy the result for each waiter; a move-only T has one consumer.

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future_state.h"

namespace korvel::toolkit::async {

template <class T>
class Future;
template <class T>
class Completer;

namespace detail {
template <class T, class F>
struct ThenResult {
  using type = std::invoke_result_t<F, const T&>;
};
template <class F>
struct ThenResult<void, F> {
  using type = std::invoke_result_t<F>;
};
}  // namespace detail

template <class T>
class Future {
 public:
  using ValueType = T;

  // An invalid future (no state); most calls on it throw StateError.
  Future() = default;
  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : _state(std::move(state)) {}

  bool valid() const { return _state != nullptr; }
  bool isReady() const { return state().isReady(); }
  bool hasError() const { return state().hasError(); }
  // The failure, or null when pending or succeeded.
  std::exception_ptr error() const { return state().error(); }

  // The value; rethrows the failure; StateError while pending.
  const detail::Stored<T>& value() const
    requires(!std::is_void_v<T>)
  {
    checkCompleted();
    return state().value();
  }
  void value() const
    requires std::is_void_v<T>
  {
    checkCompleted();
  }

  // Runs fn with this future once it completes (see the rules above).
  void onComplete(std::function<void(const Future&)> fn) const {
    // Weak: the state keeps itself alive while a callback is posted (see dispatch).
    std::weak_ptr<detail::FutureState<T>> weak = _state;
    state().addContinuation([weak, fn = std::move(fn)] {
      if (auto s = weak.lock()) fn(Future(std::move(s)));
    });
  }

  // A future of fn(value) (fn() for void); a failure here or thrown by fn is its failure.
  template <class F>
  auto then(F fn) const -> Future<typename detail::ThenResult<T, F>::type>;

  // Marks a failure as handled: fire-and-forget work whose failure does not matter.
  void ignore() const { state().markObserved(); }

  detail::FutureAwaiter<T> operator co_await() const { return detail::FutureAwaiter<T>{_state}; }

  // Same state.
  friend bool operator==(const Future& a, const Future& b) { return a._state == b._state; }

 private:
  detail::FutureState<T>& state() const {
    if (!_state) throw StateError("Future is not valid (default-constructed)");
    return *_state;
  }
  void checkCompleted() const {
    if (!state().isReady()) throw StateError("Future is not completed yet");
    if (std::exception_ptr e = state().error()) std::rethrow_exception(e);
  }

  std::shared_ptr<detail::FutureState<T>> _state;
};

template <class T>
class Completer {
 public:
  // Callbacks attached where no executor is current run on `home`.
  Completer() : Completer(Executor::current()) {}
  explicit Completer(Executor& home) : Completer(&home) {}

  Future<T> future() const { return Future<T>(_link->state); }
  bool isCompleted() const { return _link->state->isReady(); }

  void complete(detail::Stored<T> value) const
    requires(!std::is_void_v<T>)
  {
    if (!tryComplete(std::move(value))) throwCompleted();
  }
  void complete() const
    requires std::is_void_v<T>
  {
    if (!tryComplete()) throwCompleted();
  }
  void completeError(std::exception_ptr error) const {
    if (!tryCompleteError(std::move(error))) throwCompleted();
  }
  template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
  void completeError(E&& error) const {
    completeError(std::make_exception_ptr(std::forward<E>(error)));
  }

  bool tryComplete(detail::Stored<T> value) const
    requires(!std::is_void_v<T>)
  {
    return _link->state->trySetValue(std::move(value));
  }
  bool tryComplete() const
    requires std::is_void_v<T>
  {
    return _link->state->trySetValue({});
  }
  bool tryCompleteError(std::exception_ptr error) const { return _link->state->tryFail(std::move(error)); }
  // Completes with what a completed `done` holds (its value or its failure); false when
  // this completer was already completed.
  bool tryCompleteFrom(const Future<T>& done) const {
    if (std::exception_ptr e = done.error()) return tryCompleteError(e);
    if constexpr (std::is_void_v<T>) {
      return tryComplete();
    } else {
      return tryComplete(done.value());
    }
  }

 private:
  explicit Completer(Executor* home)
      : _link(std::make_shared<Link>(std::make_shared<detail::FutureState<T>>(home))) {}

  // Shared by the copies of one completer; the last copy going breaks a pending promise.
  struct Link {
    explicit Link(std::shared_ptr<detail::FutureState<T>> s) : state(std::move(s)) {}
    ~Link() {
      state->tryFail(std::make_exception_ptr(BrokenPromiseException("Completer dropped before completing")),
                     /*report=*/false);
    }
    std::shared_ptr<detail::FutureState<T>> state;
  };

  [[noreturn]] static void throwCompleted() { throw StateError("Future already completed"); }

  std::shared_ptr<Link> _link;
};

template <class T>
template <class F>
auto Future<T>::then(F fn) const -> Future<typename detail::ThenResult<T, F>::type> {
  using R = typename detail::ThenResult<T, F>::type;
  Completer<R> next;
  onComplete([next, fn = std::move(fn)](const Future<T>& done) {
    if (std::exception_ptr e = done.error()) {
      next.completeError(e);
      return;
    }
    try {
      if constexpr (std::is_void_v<T> && std::is_void_v<R>) {
        fn();
        next.complete();
      } else if constexpr (std::is_void_v<T>) {
        next.complete(fn());
      } else if constexpr (std::is_void_v<R>) {
        fn(done.value());
        next.complete();
      } else {
        next.complete(fn(done.value()));
      }
    } catch (...) {
      next.completeError(std::current_exception());
    }
  });
  return next.future();
}

// Futures that are already complete.
template <class T>
Future<std::decay_t<T>> makeReadyFuture(T&& value) {
  auto state = std::make_shared<detail::FutureState<std::decay_t<T>>>(Executor::current());
  state->trySetValue(std::forward<T>(value));
  return Future<std::decay_t<T>>(std::move(state));
}
inline Future<void> makeReadyFuture() {
  auto state = std::make_shared<detail::FutureState<void>>(Executor::current());
  state->trySetValue({});
  return Future<void>(std::move(state));
}
template <class T>
Future<T> makeFailedFuture(std::exception_ptr error) {
  auto state = std::make_shared<detail::FutureState<T>>(Executor::current());
  state->tryFail(std::move(error));
  return Future<T>(std::move(state));
}

}  // namespace korvel::toolkit::async
