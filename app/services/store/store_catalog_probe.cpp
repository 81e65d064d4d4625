/*
 * Races a catalogue load against a timer and a cancel token and answers with whichever ends first.
 * All three paths meet in ProbeRun::finish, which takes the first outcome and ignores later ones.
 * The load's callback owns the run, while the timer and the token refer to it weakly.
 */
#include "app/services/store/store_catalog_probe.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/services/store/purchases/my_purch.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;

// One probe: the first of its timer, its token's cancel and the load's completion finishes it
// and detaches the other two.
struct ProbeRun : std::enable_shared_from_this<ProbeRun> {
  Completer<StoreCatalogOutcome> done;
  toolkit::async::Timer timer;
  std::shared_ptr<StoreCatalogCancel> cancel;
  bool finished = false;

  void finish(StoreCatalogOutcome outcome);
};

// The probe's callback in the token's list, recognisable there by its run.
struct ProbeAbort {
  // Weak, so a token that outlives the probe does not keep it alive.
  std::weak_ptr<ProbeRun> run;
  void operator()() const {
    if (std::shared_ptr<ProbeRun> probe = run.lock()) probe->finish(StoreCatalogOutcome::unresponsive);
  }
};

void ProbeRun::finish(StoreCatalogOutcome outcome) {
  if (finished) return;
  finished = true;
  // Harmless when the timer itself led here, and otherwise stops it from firing later.
  timer.cancel();
  if (cancel) {
    const ProbeRun* self = this;
    std::erase_if(cancel->callbacks, [self](const std::function<void()>& callback) {
      // std::function objects cannot be compared, so the entry is found by its stored type and
      // then by its run. Other users' callbacks give null here and stay.
      const ProbeAbort* abort = callback.target<ProbeAbort>();
      return abort != nullptr && abort->run.lock().get() == self;
    });
  }
  done.tryComplete(outcome);
}

}  // namespace

Future<StoreCatalogOutcome> StoreCatalogProbe::load(std::shared_ptr<StoreCatalogCancel> cancel) {
  auto run = std::make_shared<ProbeRun>();
  Future<StoreCatalogOutcome> answer = run->done.future();
  if (cancel && cancel->cancelled) {
    // Posted so that the caller receives its future before it completes. finish() is not needed,
    // as no timer or callback is attached yet.
    Executor::current()->post([run] { run->done.tryComplete(StoreCatalogOutcome::unresponsive); });
    return answer;
  }
  run->cancel = cancel;
  if (cancel) cancel->callbacks.push_back(ProbeAbort{run});
  std::weak_ptr<ProbeRun> weak = run;
  // Timer and token are attached before the load starts, so a load that completes at once finds
  // both to detach. The run owns the timer; a strong capture would make them keep each other
  // alive.
  run->timer = toolkit::async::Timer(kWait, [weak] {
    if (std::shared_ptr<ProbeRun> probe = weak.lock()) probe->finish(StoreCatalogOutcome::unresponsive);
  });
  try {
    MyPurch::getPurchases().onComplete([run](const Future<void>& load) {
      if (load.hasError()) {
        run->finish(StoreCatalogOutcome::unresponsive);
      } else {
        run->finish(MyPurch::catalogFailure() == StoreCatalogFailure::queryFailed ? StoreCatalogOutcome::refused
                                                                                   : StoreCatalogOutcome::loaded);
      }
    });
  } catch (const std::exception&) {
    // Covers a load that throws at the call instead of failing through its future.
    run->finish(StoreCatalogOutcome::unresponsive);
  }
  return answer;
}

}  // namespace korvel::app
