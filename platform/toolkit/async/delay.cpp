/*
 * Turns a delayed call on the executor into a future by completing a shared completer when the
 * call runs.
 */
#include "platform/toolkit/async/delay.h"

#include <stdexcept>
#include <string>

namespace korvel::toolkit::async {

namespace detail {
Executor& requireCurrentExecutor(const char* what) {
  Executor* executor = Executor::current();
  if (executor == nullptr) throw std::logic_error(std::string(what) + ": no executor is current on this thread");
  return *executor;
}
}  // namespace detail

Future<void> delay(Duration d, Executor& executor) {
  Completer<void> done(executor);
  // The captured copy keeps the promise open after return; dropping it unrun fails the future with
  // BrokenPromiseException.
  executor.postAfter(d, [done] { done.tryComplete(); });
  return done.future();
}

Future<void> delay(Duration d) { return delay(d, detail::requireCurrentExecutor("delay")); }

}  // namespace korvel::toolkit::async
