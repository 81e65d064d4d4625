/*
 * Runs a policy check on a timer and stops the tunnel on a mismatch. start replaces the current
 * Run, and the timer calls _runCheck for it. Each check compares its Run with _current before and
 * after waiting, so a replaced or cancelled Run does not begin a stop.
 */
#include "app/features/business/corporate_policy_watch.h"

#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {
constexpr const char* kTag = "BUSINESS";
}  // namespace

Future<bool> CorporatePolicyWatch::start(StopFactory onMismatch, bool checkImmediately,
                                         std::function<bool()> ownsConnection,
                                         std::function<Future<Check>()> check) {
  cancel();
  auto run = std::make_shared<Run>();
  run->onMismatch = std::move(onMismatch);
  run->ownsConnection = std::move(ownsConnection);
  run->check = std::move(check);
  _current = run;
  // The timer lives inside the Run, so its callback holds the Run weakly; a strong pointer would
  // form a cycle.
  std::weak_ptr<Run> weak = run;
  run->timer = toolkit::async::Timer::periodic(kPeriod, [this, weak] {
    if (std::shared_ptr<Run> self = weak.lock()) _runCheck(this, std::move(self)).future().ignore();
  });
  if (checkImmediately) return _runCheck(this, run).future();
  return toolkit::async::makeReadyFuture(true);
}

void CorporatePolicyWatch::cancel() {
  if (!_current) return;
  _current->timer.cancel();
  _current.reset();
}

Task<bool> CorporatePolicyWatch::_runCheck(CorporatePolicyWatch* self, std::shared_ptr<Run> run) {
  const std::function<bool()> ownsWatch = [self, weak = std::weak_ptr<Run>(run)] {
    const std::shared_ptr<Run> live = weak.lock();
    return live != nullptr && self->_current == live;
  };
  if (!ownsWatch() || !run->ownsConnection()) {
    run->timer.cancel();
    co_return false;
  }
  // A tick during a slow check returns here, so checks of one Run do not overlap.
  if (run->checking) co_return false;
  // Taken before the backend is asked, so it can only stop the connection of this moment.
  const std::function<Future<void>()> stop = run->onMismatch(ownsWatch);
  run->checking = true;
  Check result = Check::mismatch;
  try {
    const Future<Check> checked = run->check();
    result = co_await checked;
  } catch (...) {
    // An exception counts as a mismatch and stops the tunnel; only Check::noAnswer keeps it.
    result = Check::mismatch;
  }
  run->checking = false;
  // Ownership may have changed during the wait, so it is tested again before the result can act.
  if (!ownsWatch() || !run->ownsConnection()) {
    run->timer.cancel();
    co_return false;
  }
  switch (result) {
    case Check::matches:
      co_return true;
    case Check::noAnswer:
      log::info(kTag, "company policy check got no answer; the tunnel stays, the next check asks again");
      co_return true;
    case Check::mismatch:
      break;
  }
  log::info(kTag, "company policy no longer matches the connected service; stopping its tunnel");
  run->timer.cancel();
  if (stop) {
    const Future<void> stopped = stop();
    co_await stopped;
  }
  co_return false;
}

}  // namespace korvel::app
