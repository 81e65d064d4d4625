// The hooks' reactions to a change of the engine: the own-service count passed on, the
// page's services reloaded when the engine found the account already has a service, a trial
// stopped for the account's own service, the "restored" message after a restart, and the
// stage recorded in the UI event log.

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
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
  _logStage(v);
  _rebuild();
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

void NopayHomeHooks::_logStage(const NopayHomeView& view) {
  if (_loggedStage == view.stage && _loggedSignedIn == view.signedIn) return;
  _loggedStage = view.stage;
  _loggedSignedIn = view.signedIn;
  nopayWrite(_sink(), nopayStageRecords(view, _compact));
}

}  // namespace korvel::app
