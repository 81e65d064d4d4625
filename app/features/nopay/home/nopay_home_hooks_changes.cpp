// The hooks' reactions to a change of the engine: the own-service count passed on, the
// page's services reloaded when the engine found the account already has a service, a trial
// stopped for the account's own service (and the user told so), the "restored" message after
// a restart, and the stage recorded in the UI event log.

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/nopay_home_hooks.h"

#include "app/features/nopay/home/card/nopay_bc_log_stage.h"
#include "app/features/nopay/home/flow/nopay_flow_hold.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/home/records/nopay_home_records.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

bool ownsTunnel(NopayHomeStage stage) {
  return stage == NopayHomeStage::picking || stage == NopayHomeStage::running || stage == NopayHomeStage::vpnOff;
}

}  // namespace

void NopayHomeHooks::_changed() {
  const int own = _ownCount();
  const std::shared_ptr<NopayEngine> engine = _engine();
  const std::shared_ptr<NopayLiveEngine> live = std::dynamic_pointer_cast<NopayLiveEngine>(engine);
  if (live) live->setOwnVpns(own, {});
  const NopayHomeView v = engine->view();
  // The engine ended the trial because the account already has a service: show it.
  if (live && live->takeExistingCustomerNoted() && _in.callbacks.reloadServices) {
    _in.callbacks.reloadServices().ignore();
  }
  _ownServiceSeen(own, v);
  if (v.stage == NopayHomeStage::running && live && live->takeRestoredRunning()) {
    const std::optional<std::int64_t> left = v.remainingSeconds;
    const std::shared_ptr<bool> alive = _alive;
    auto show = [this, alive, left] {
      if (*alive) _showRestored(left);
    };
    if (_in.afterFrame) {
      _in.afterFrame(std::move(show));
    } else {
      show();
    }
  }
  if (_hold) {
    for (const NopayFlowMoment& moment : _moments.seen(v)) {
      const std::shared_ptr<bool> alive = _alive;
      auto deliver = [this, alive, moment, signedIn = v.signedIn, bonus = v.bonusAvailable] {
        if (*alive) _deliver(moment, signedIn, bonus);
      };
      if (_in.afterFrame) {
        _in.afterFrame(std::move(deliver));
      } else {
        deliver();
      }
    }
  }
  _logStage(v);
  _rebuild();
}

void NopayHomeHooks::_deliver(const NopayFlowMoment& moment, bool signedIn, bool bonusAvailable) {
  const std::shared_ptr<NopayFlowA> current = flow();
  if (!current) return;
  const NopayPage& page = _hold->page();
  toolkit::ui::BuildContext* context = page();
  if (context == nullptr) return;
  switch (moment.kind) {
    case NopayFlowMoment::Kind::warning:
      // The early offer opens only over the home screen itself; the last minute always warns.
      if (moment.secondsLeft > 60 && !nopayQuizMayOpen(*context)) return;
      current->warning(page, moment.secondsLeft).ignore();
      break;
    case NopayFlowMoment::Kind::bonus:
      if (!nopayQuizMayOpen(*context)) return;
      current->promptKeepAfterBonus(page).ignore();
      break;
    case NopayFlowMoment::Kind::end:
      // A guest who can still get the bonus is offered the sign-in for it instead of the end.
      if (!signedIn && bonusAvailable) {
        current->signIn(page).ignore();
      } else if (moment.end) {
        current->showEnd(page, *moment.end).ignore();
      }
      break;
  }
}

void NopayHomeHooks::_ownServiceSeen(int own, const NopayHomeView& view) {
  if (own <= 0 || !ownsTunnel(view.stage) || !_signedIn() || _ownVpnHandling) return;
  const std::shared_ptr<NopayEngine> engine = _engine();
  if (!std::dynamic_pointer_cast<NopayLiveEngine>(engine)) return;
  _ownVpnHandling = true;
  const std::shared_ptr<bool> alive = _alive;
  auto run = [this, alive, engine] {
    if (!*alive) return;
    _ownServiceTask(this, engine).future().ignore();
  };
  if (_in.afterFrame) {
    _in.afterFrame(std::move(run));
  } else {
    run();
  }
}

async::Task<void> NopayHomeHooks::_ownServiceTask(NopayHomeHooks* self, std::shared_ptr<NopayEngine> engine) {
  const std::shared_ptr<bool> alive = self->_alive;
  const std::shared_ptr<NopayLiveEngine> live = std::dynamic_pointer_cast<NopayLiveEngine>(engine);
  std::exception_ptr failure;
  try {
    const async::Future<void> stopped = live->ownVpnFound();
    co_await stopped;
    // The test drive's tunnel went with it: the user hears why before the list changes.
    if (*alive) self->_showOwnServiceEnd();
    if (*alive && self->_in.callbacks.reloadServices) {
      const async::Future<void> reloaded = self->_in.callbacks.reloadServices();
      co_await reloaded;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) self->_ownVpnHandling = false;
  if (failure) {
    log::warning("nopay_home", "own service reaction failed");
    std::rethrow_exception(failure);
  }
}

void NopayHomeHooks::_showRestored(std::optional<std::int64_t> secondsLeft) {
  if (!_mounted()) return;
  toolkit::ui::BuildContext* context = _context();
  if (context == nullptr) return;
  const NopayUiEvents events(_sink());
  NopaySnackbars::restored(
      *context, [events](const std::string& id) { events.snackbar(id); }, secondsLeft.value_or(0));
}

void NopayHomeHooks::_showOwnServiceEnd() {
  if (!_mounted()) return;
  toolkit::ui::BuildContext* context = _context();
  if (context == nullptr) return;
  const NopayUiEvents events(_sink());
  const std::shared_ptr<bool> alive = _alive;
  NopaySnackbars::ownService(
      *context, [events](const std::string& id) { events.snackbar(id); },
      [this, alive] {
        if (*alive && _mounted() && _in.callbacks.connectOwn) _in.callbacks.connectOwn().ignore();
      });
}

void NopayHomeHooks::_logStage(const NopayHomeView& view) {
  if (_loggedStage == view.stage && _loggedSignedIn == view.signedIn) return;
  _loggedStage = view.stage;
  _loggedSignedIn = view.signedIn;
  // Flows B and C record their own stages; flow A's records stand for the rest.
  const std::shared_ptr<NopayEngine> engine = _engine();
  if (engine && nopayBcLogStage(*engine, view, _compact)) return;
  nopayWrite(_sink(), nopayStageRecords(view, _compact));
}

}  // namespace korvel::app
