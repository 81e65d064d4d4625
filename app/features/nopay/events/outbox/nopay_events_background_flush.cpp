/*
 * When the app turns inactive, hidden or paused, starts a run that waits for the pending writes
 * and then for the flush. Calls to leaving() that overlap share that run's future. One time bound
 * covers both waits, and the run swallows errors, so its future reports only that the waiting is
 * over.
 */
#include "app/features/nopay/events/outbox/nopay_events_background_flush.h"

#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::ui::AppLifecycleState;

namespace {

Task<> pendingThenFlush(std::function<Future<void>()> flushNow, std::function<Future<void>()> pendingWrites) {
  if (pendingWrites) {
    // A write that throws or fails must not stop the flush below, so the error ends here.
    try {
      Future<void> writes = pendingWrites();
      co_await writes;
    } catch (...) {
    }
  }
  if (flushNow) {
    Future<void> flushing = flushNow();
    co_await flushing;
  }
}

}  // namespace

NopayEventsBackgroundFlush::NopayEventsBackgroundFlush(Deps deps) : _deps(std::move(deps)) {}

void NopayEventsBackgroundFlush::attach(toolkit::ui::WidgetsBinding& binding) {
  if (_attached) return;
  _attached = true;
  binding.addObserver(this);
}

void NopayEventsBackgroundFlush::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::inactive || state == AppLifecycleState::hidden || state == AppLifecycleState::paused) {
    leaving().ignore();
  }
}

Future<void> NopayEventsBackgroundFlush::leaving() {
  // _run is invalid until the first call, so valid() has to be asked before isReady(). A finished
  // run is replaced by a new one.
  if (_run.valid() && !_run.isReady()) return _run;
  _run = run(_deps.flushNow, _deps.pendingWrites, _deps.bound).future();
  return _run;
}

// Static and given its own copies, so a suspended run does not read this object's members.
Task<> NopayEventsBackgroundFlush::run(std::function<Future<void>()> flushNow, std::function<Future<void>()> pendingWrites,
                                       time::Duration bound) {
  try {
    Future<void> work = pendingThenFlush(std::move(flushNow), std::move(pendingWrites)).future();
    Future<void> bounded = toolkit::async::timeout(work, bound);
    co_await bounded;
  } catch (...) {
    // A failure or the bound only ends the wait; the outbox keeps what it could not send.
  }
}

}  // namespace korvel::app
