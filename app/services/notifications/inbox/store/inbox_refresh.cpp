/*
 * Shares one pass among its callers: forced calls set a flag that pass tests after each run of the
 * action, and an error ends the loop without a rerun.
 */
#include "app/services/notifications/inbox/store/inbox_refresh.h"

#include <exception>
#include <utility>

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

Future<void> InboxRefresh::run(Action action, bool force) {
  if (_current) {
    if (force) _rerun = true;
    return *_current;
  }
  Completer<void> done;
  Future<void> completion = done.future();
  // Set before pass starts, because a pass that ends at once resets it.
  _current = completion;
  pass(shared_from_this(), std::move(action), done).future().ignore();
  return completion;
}

Task<void> InboxRefresh::pass(std::shared_ptr<InboxRefresh> self, Action action, Completer<void> done) {
  std::exception_ptr error;
  do {
    self->_rerun = false;
    try {
      Future<void> acting = action();
      co_await acting;
    } catch (...) {
      error = std::current_exception();
    }
  } while (!error && self->_rerun);
  // Cleared before done completes, so a resumed caller can start a new pass.
  self->_current.reset();
  self->_rerun = false;
  if (error) {
    done.completeError(error);
  } else {
    done.complete();
  }
}

}  // namespace korvel::app
