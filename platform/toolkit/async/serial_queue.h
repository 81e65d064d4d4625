#pragma once

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel::toolkit::async {

namespace detail {

template <class Result>
struct AsyncResultOf;
template <class R>
struct AsyncResultOf<Future<R>> {
  using type = R;
};
template <class R>
struct AsyncResultOf<Task<R>> {
  using type = R;
};

}  // namespace detail

// Runs asynchronous items one after another: each item (a function answering Future<R> or
// Task<R>) starts only once the one before it has finished, successfully or not. An item's
// result or failure goes to its own caller through the future add() answers; a failure
// does not stop the queue. Used on the executor's thread.
//
// An idle queue starts a new item at once, inside add(); later items start from the
// completion of the one before. Items still waiting when the queue is destroyed fail with
// CancelledException; the running one carries on, and nothing of the queue is touched when
// it ends.
class SerialQueue {
 public:
  SerialQueue() : _state(std::make_shared<State>()) {}
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  template <class F>
  auto add(F fn) -> Future<typename detail::AsyncResultOf<std::invoke_result_t<F&>>::type>;

  // Items waiting, not counting the running one.
  std::size_t waiting() const { return _state->items.size(); }
  bool isRunning() const { return _state->running; }

 private:
  // An item, type-erased: `start` runs it and calls `finished` once it is over; `cancel`
  // fails its caller's future when the item will never run.
  struct Item {
    std::function<void(std::function<void()> finished)> start;
    std::function<void()> cancel;
  };
  struct State {
    std::deque<Item> items;
    bool running = false;
  };

  static void runNext(const std::shared_ptr<State>& state);

  std::shared_ptr<State> _state;
};

template <class F>
auto SerialQueue::add(F fn) -> Future<typename detail::AsyncResultOf<std::invoke_result_t<F&>>::type> {
  using R = typename detail::AsyncResultOf<std::invoke_result_t<F&>>::type;
  Completer<R> caller;
  Item item;
  item.start = [fn = std::move(fn), caller](std::function<void()> finished) mutable {
    Future<R> work;
    try {
      work = fn();
      if (!work.valid()) throw StateError("SerialQueue: an item answered no future");
    } catch (...) {
      caller.completeError(std::current_exception());
      finished();
      return;
    }
    work.onComplete([caller, finished = std::move(finished)](const Future<R>& done) {
      if (std::exception_ptr error = done.error()) {
        caller.completeError(error);
      } else if constexpr (std::is_void_v<R>) {
        caller.complete();
      } else {
        caller.complete(done.value());
      }
      finished();
    });
  };
  item.cancel = [caller] {
    caller.completeError(std::make_exception_ptr(CancelledException("SerialQueue destroyed")));
  };
  _state->items.push_back(std::move(item));
  if (!_state->running) runNext(_state);
  return caller.future();
}

}  // namespace korvel::toolkit::async
