/*
 * Polls a caller-supplied check on a timer and runs a caller-supplied stop when the answer is a
 * mismatch or is still missing after the retries. start() puts the callbacks in a shared Run; the
 * timer, or an immediate first call, hands that Run to _runCheck, which asks through
 * _askWithRetries. A Run owns the watch while _current points to it, so after cancel() or a new
 * start() a check still in flight ends without a stop at its next ownership test.
 */
#include "app/services/business/corporate_policy_watch.h"

#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {
constexpr const char* kTag = "BUSINESS";

// The callable is taken by value so that it lives in the coroutine frame across the await. The try
// covers both a throw from check() itself and a future that fails later.
Task<CorporatePolicyWatch::Check> askOnce(std::function<Future<CorporatePolicyWatch::Check>()> check) {
  try {
    const Future<CorporatePolicyWatch::Check> checked = check();
    co_return co_await checked;
  } catch (...) {
    co_return CorporatePolicyWatch::Check::noAnswer;  // the request itself failed: no answer
  }
}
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
  // The timer is a member of the Run, so a shared pointer captured in its callback would form a
  // cycle and keep the Run alive.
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

Task<CorporatePolicyWatch::Check> CorporatePolicyWatch::_askWithRetries(std::shared_ptr<Run> run,
                                                                        std::function<bool()> stillOwned) {
  Check result = co_await askOnce(run->check);
  // With no answers at all, the attempts start at 0 s, 5 s and 20 s, plus the time the requests
  // themselves take.
  for (const toolkit::async::Duration wait : kRetryDelays) {
    if (result != Check::noAnswer || !stillOwned()) break;
    log::info(kTag, "company policy check got no answer; asking again");
    co_await toolkit::async::delay(wait);
    // Ownership can be lost during the wait; the leftover noAnswer does no harm because _runCheck
    // tests ownership again before using it.
    if (!stillOwned()) break;
    result = co_await askOnce(run->check);
  }
  co_return result;
}

Task<bool> CorporatePolicyWatch::_runCheck(CorporatePolicyWatch* self, std::shared_ptr<Run> run) {
  // Holds the Run weakly, so a stop that keeps this test does not keep the Run and its callbacks
  // alive.
  const std::function<bool()> ownsWatch = [self, weak = std::weak_ptr<Run>(run)] {
    const std::shared_ptr<Run> live = weak.lock();
    return live != nullptr && self->_current == live;
  };
  const std::function<bool()> stillOwned = [ownsWatch, run] { return ownsWatch() && run->ownsConnection(); };
  if (!stillOwned()) {
    run->timer.cancel();
    co_return false;
  }
  // Retries can outlast a tick, and this drops the overlapping one. False here means no check was
  // made, not that a tunnel was stopped.
  if (run->checking) co_return false;
  // Taken before the backend is asked, so it can only stop the connection of this moment.
  const std::function<Future<void>()> stop = run->onMismatch(ownsWatch);
  run->checking = true;
  const Check result = co_await _askWithRetries(run, stillOwned);
  run->checking = false;
  if (!stillOwned()) {
    run->timer.cancel();
    co_return false;
  }
  if (result == Check::matches) co_return true;
  const StopReason reason = result == Check::mismatch ? StopReason::policyChanged : StopReason::policyUnreachable;
  log::info(kTag, reason == StopReason::policyChanged
                      ? "company policy no longer matches the connected service; stopping its tunnel"
                      : "company policy could not be verified after its retries; stopping its tunnel");
  // Cancelled before the stop is awaited, so no tick begins another check meanwhile. _current is
  // left set, so ownsWatch can still hold while the stop runs.
  run->timer.cancel();
  // The factory may return an empty function; the listener is then told without a stop having run.
  if (stop) {
    const Future<void> stopped = stop();
    co_await stopped;
  }
  if (self->_stopListener) self->_stopListener(reason);
  co_return false;
}

}  // namespace korvel::app
