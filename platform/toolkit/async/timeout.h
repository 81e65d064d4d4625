#pragma once

// timeout(work, bound): a bounded wait on work that goes on.
//
//   Profile p = co_await timeout(loadProfile(api, id), 2500ms);   // Future<T> or Task<T>
//
// The answer completes with work's result if work completes within `bound`, else fails
// with TimeoutException(bound). Work is not cancelled: it runs to its end, and a late
// result (or late failure) is dropped quietly; if work completes first the timer is
// cancelled, so nothing stays scheduled. The caller keeps its currency checks after the
// wait as usual.

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::toolkit::async {

template <class T>
Future<T> timeout(const Future<T>& work, Duration bound, Executor& executor) {
  Completer<T> result(executor);
  const Executor::TimerId timer = executor.postAfter(bound, [result, bound] {
    result.tryCompleteError(std::make_exception_ptr(TimeoutException(bound)));
  });
  Executor* ex = &executor;
  work.onComplete([result, timer, ex](const Future<T>& done) {
    ex->cancel(timer);
    result.tryCompleteFrom(done);
  });
  return result.future();
}

template <class T>
Future<T> timeout(const Future<T>& work, Duration bound) {
  return timeout(work, bound, detail::requireCurrentExecutor("timeout"));
}

template <class T>
Future<T> timeout(const Task<T>& work, Duration bound) {
  return timeout(work.future(), bound);
}

template <class T>
Future<T> timeout(const Task<T>& work, Duration bound, Executor& executor) {
  return timeout(work.future(), bound, executor);
}

}  // namespace korvel::toolkit::async
