#pragma once

// Task<T> (T defaults to void): a coroutine whose result is a Future<T>.
//
//   Task<Profile> loadProfile(Api api, std::string id) {     // a free function or member
//     auto raw = co_await api.get("/profile/" + id);         // co_await Future<U> or Task<U>
//     co_return Profile::fromJson(raw);
//   }
//   Task<> t = loadProfile(api, id);      // starts at once, on the calling thread
//   Profile p = co_await t;               // several tasks may await one task
//   Future<Profile> f = t;                // or t.future()
//
// A task runs eagerly until its first suspension, then resumes on the executor that was
// current when it suspended, inside the zone it was running in. An exception leaving the
// body is the task's failure, carried to every awaiter with its type intact; a failed task
// that nobody awaits or reads goes to the unhandled-error handler (unhandled_error.h) once
// dropped, so fire-and-forget work never fails silently and never crashes the process.
//
// Coroutines take their inputs by value and are never capturing lambdas (captures
// dangle once the lambda object goes).

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::async {

template <class T = void>
class Task;

namespace detail {

template <class T>
class TaskPromiseBase {
 public:
  TaskPromiseBase() : _state(std::make_shared<FutureState<T>>(Executor::current())) {}
  // A frame destroyed before finishing (its executor went away with the resumption
  // queued) breaks its promise instead of leaving awaiters waiting.
  ~TaskPromiseBase() {
    _state->tryFail(std::make_exception_ptr(BrokenPromiseException("Task destroyed before it finished")),
                    /*report=*/false);
  }
  TaskPromiseBase(const TaskPromiseBase&) = delete;
  TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;

  Task<T> get_return_object() { return Task<T>(_state); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { _state->tryFail(std::current_exception()); }

 protected:
  std::shared_ptr<FutureState<T>> _state;
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
 public:
  template <class U = T>
  void return_value(U&& value) {
    this->_state->trySetValue(T(std::forward<U>(value)));
  }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
 public:
  void return_void() { _state->trySetValue({}); }
};

}  // namespace detail

template <class T>
class Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using ValueType = T;

  Future<T> future() const { return Future<T>(_state); }
  operator Future<T>() const { return future(); }  // NOLINT: a task is its future

  bool isReady() const { return _state->isReady(); }
  bool hasError() const { return _state->hasError(); }
  std::exception_ptr error() const { return _state->error(); }
  // Marks a failure as handled (fire-and-forget work whose failure does not matter).
  void ignore() const { _state->markObserved(); }

  detail::FutureAwaiter<T> operator co_await() const { return detail::FutureAwaiter<T>{_state}; }

 private:
  friend class detail::TaskPromiseBase<T>;
  explicit Task(std::shared_ptr<detail::FutureState<T>> state) : _state(std::move(state)) {}

  std::shared_ptr<detail::FutureState<T>> _state;
};

}  // namespace korvel::toolkit::async
