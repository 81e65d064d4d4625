// Flow B's server pause around sign-in and checkout, its end page and its message after the
// connect.

#include <chrono>
#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_b/controller/nopay_b_connected_snack.h"
#include "app/features/nopay/flow_b/controller/nopay_flow_b.h"
#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace async = toolkit::async;

// ---- pause ---------------------------------------------------------------------------------

NopayFlowA::Void NopayFlowB::_paused(NopayPauseCause cause, std::function<Void()> action) {
  // Outside a running drive, or without the live kit, the caller gets the action's own future and
  // the pause depth is not touched.
  if (!NopayBcLive::of(_live()) || _view().stage != NopayHomeStage::running) return action();
  return pausedTask(_self(), cause, std::move(action));
}

// The coroutine holds the controller by shared pointer, so the depth and the engine stay reachable
// across every wait even if the owner lets go.
async::Task<void> NopayFlowB::pausedTask(BSelf self, NopayPauseCause cause, std::function<Void()> action) {
  // The depth rises before the first wait, so a call that comes while the pause is still opening
  // already counts as nested. An outer call takes it from 0 to 1 and opens the pause; an inner one
  // takes it from 1 to 2 and does not.
  const bool first = self->_pauseDepth++ == 0;
  std::exception_ptr failure;
  try {
    if (first) {
      if (std::shared_ptr<NopayBcLive> kit = NopayBcLive::of(self->_live())) {
        async::Future<void> opened = kit->pause(cause);
        // A pause that could not be opened does not keep the action from running.
        try {
          co_await opened;
        } catch (...) {
        }
      }
    }
    async::Future<void> running = action();
    co_await running;
  } catch (...) {
    // The failure is kept for later because a coroutine cannot await inside a catch handler, and
    // the pause has to be closed before the caller hears of it.
    failure = std::current_exception();
  }
  // The last action to finish closes the pause, whichever it is: if the inner call outlives the
  // outer one, the depth goes 2, 1, 0 and the inner call resumes.
  if (--self->_pauseDepth == 0) {
    if (std::shared_ptr<NopayBcLive> kit = NopayBcLive::of(self->_live())) {
      async::Future<void> closed = kit->resume();
      co_await closed;
    }
  }
  if (failure) std::rethrow_exception(failure);
}

NopayFlowA::Void NopayFlowB::signIn(NopayPage page) {
  std::weak_ptr<NopayFlowA> weak = weak_from_this();
  return _paused(NopayPauseCause::signin, [weak, page] {
    // The qualified name calls flow A's version directly. A plain signIn(page) would dispatch back
    // to this override and enter the pause again without end.
    if (Self self = weak.lock()) return self->NopayFlowA::signIn(page);
    return async::makeReadyFuture();
  });
}

NopayFlowA::Void NopayFlowB::keep(NopayPage page, bool preferTrial, NpRegisterReason reason) {
  // The cause is fixed before the action starts, so a guest who signs in partway through keep
  // stays under the signin cause.
  const NopayPauseCause cause = _view().signedIn ? NopayPauseCause::checkout : NopayPauseCause::signin;
  std::weak_ptr<NopayFlowA> weak = weak_from_this();
  return _paused(cause, [weak, page, preferTrial, reason] {
    if (Self self = weak.lock()) return self->NopayFlowA::keep(page, preferTrial, reason);
    return async::makeReadyFuture();
  });
}

// ---- end -----------------------------------------------------------------------------------

NopayFlowA::Void NopayFlowB::showEnd(NopayPage page, NopayEndInfo info) {
  // A second end reported while the first is being handled completes at once and shows nothing.
  if (_endPageOpen) return async::makeReadyFuture();
  _endPageOpen = true;
  return endTask(_self(), std::move(page), std::move(info));
}

async::Task<void> NopayFlowB::endTask(BSelf self, NopayPage page, NopayEndInfo info) {
  std::exception_ptr failure;
  try {
    if (_mounted(page)) {
      async::Future<std::optional<std::string>> closed =
          showNopayBcEndedPage(*page(), self->engine, std::move(info), /*flowC=*/false);
      const std::optional<std::string> answer = co_await closed;
      // The end is marked as seen for every way the page can close, with or without an answer, and
      // before any checkout begins. Nothing waits for the result.
      if (std::shared_ptr<NopayLiveEngine> live = self->_live()) live->endSeen().ignore();
      if (_mounted(page) && answer &&
          (*answer == NopayBcEndedPage::kKeep || *answer == NopayBcEndedPage::kCardTrial)) {
        // This goes through flow B's own keep, so it gets a pause if a drive is running. The end
        // guard stays set until keep is done, not just until the page closes.
        async::Future<void> kept = self->keep(page, /*preferTrial=*/*answer == NopayBcEndedPage::kCardTrial);
        co_await kept;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Reset on failure too, since a guard left set would make every later showEnd return early.
  self->_endPageOpen = false;
  if (failure) std::rethrow_exception(failure);
}

// ---- after the connect ---------------------------------------------------------------------

NopayFlowA::Void NopayFlowB::onConnected(NopayPage page, NopayStartResult result) {
  return connectedTask(_self(), std::move(page), std::move(result));
}

async::Task<void> NopayFlowB::connectedTask(BSelf self, NopayPage page, NopayStartResult result) {
  using Kind = NopayBConnectedSnack::Kind;
  std::optional<NopayPickPlan> plan;
  if (self->_session) plan = self->_session->plan;
  // The message is settled before the wait: startTask drops the session when the start is over, so
  // the plan may be gone a second later.
  const NopayBConnectedSnack snack = nopayBConnectedSnack(plan, self->_view().exit, result.pair);
  if (snack.kind == Kind::none) co_return;
  async::Future<void> wait = async::delay(std::chrono::seconds(1));
  co_await wait;
  if (!_mounted(page)) co_return;
  const NopayUiEvents events = self->_events();
  const NopaySnackLog log = [events](const std::string& id) { events.snackbar(id); };
  // Unlike the countries, this is read after the wait and reflects the view at the moment of
  // showing.
  const bool exact = self->_view().entryHome;
  switch (snack.kind) {
    case Kind::pairFailedSingle: NopaySnackbars::pairFailedSingle(*page(), log, snack.country, exact, snack.wanted); break;
    case Kind::exitChanged: NopaySnackbars::exitChanged(*page(), log, snack.country, snack.wanted.value_or("")); break;
    case Kind::pairConnected: NopaySnackbars::pairConnected(*page(), log, exact); break;
    // Already returned above; the case only keeps the switch complete over the enum.
    case Kind::none: break;
  }
}

}  // namespace korvel::app
