#pragma once

// delay(d): a Future<void> that completes once d has passed on the executor's clock.
//   co_await delay(200ms);                    // on Executor::current()
//   co_await delay(200ms, executor);
// On virtual time it completes when the clock is advanced past the deadline.

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::async {

Future<void> delay(Duration d, Executor& executor);
Future<void> delay(Duration d);

namespace detail {
// Executor::current(), or a logic_error naming `what` when there is none.
Executor& requireCurrentExecutor(const char* what);
}  // namespace detail

}  // namespace korvel::toolkit::async
