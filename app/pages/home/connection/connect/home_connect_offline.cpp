// The offline watch of a connect started from off: when the connection check finds the
// device definitely offline while the button still shows connecting, the connect's own
// attempt is stopped and the home error says there is no internet.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/connection_check/connection_check.h"

namespace korvel::app {

namespace async = toolkit::async;

void HomePageState::_watchConnectOffline(const std::shared_ptr<HomeConnectRecord>& record) {
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const async::Future<bool> offline = ConnectionCheck::definitelyOffline();
  offline.onComplete([weak, record](const async::Future<bool>& answer) {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    if (!page || answer.hasError() || !answer.value()) return;
    auto* self = static_cast<HomePageState*>(page.get());
    if (self->_operationSeq != record->operationId || !self->_connectHolds(*record) ||
        self->_connectState != ConnectState::connecting) {
      return;
    }
    const ConnectState prior = record->priorState;
    // Puts the prior state back while no apply attempt has begun and the connect still owns
    // the screen.
    const std::function<void()> restore = [weak, record, prior] {
      std::shared_ptr<toolkit::ui::StateBase> held = weak.lock();
      if (!held) return;
      auto* me = static_cast<HomePageState*>(held.get());
      if (record->attempt || !me->_connectHolds(*record)) return;
      me->update([me, record, prior] {
        me->connectState(prior);
        me->_setHomeError(me->_text("connect_no_internet"), {.origin = record->origin});
      });
    };
    record->offlineAbort =
        self->_abortConnectOffline(self->_capturedStopOf(record), self->_connectTestOf(record),
                                   self->_adoptIntentHookOf(record), self->_adoptOperationHookOf(record), restore)
            .future();
  });
}

async::Task<void> HomePageState::_awaitOfflineAbort(std::shared_ptr<HomeConnectRecord> record) {
  if (!record->offlineAbort) co_return;
  try {
    co_await *record->offlineAbort;
  } catch (...) {
    // The abort reports its own failures on screen.
  }
}

async::Task<void> HomePageState::_abortConnectOffline(CapturedStop capturedStop, CurrencyTest isCurrent,
                                                      AdoptHook onOwnIntent, AdoptHook onOwnOperation,
                                                      std::function<void()> restore) {
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  if (!mounted() || !isCurrent()) co_return;
  MyVPN::trace("connect: no internet at all, stopping the attempt");
  AutofixTrigger::markOffline();
  bool failed = false;
  try {
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    const async::Task<void> stopping = _disconnect(HomeDisconnectArgs{.source = DisconnectSource::app,
                                                                     .capturedStop = capturedStop,
                                                                     .isCurrent = isCurrent,
                                                                     .onOwnIntent = onOwnIntent,
                                                                     .onOwnOperation = onOwnOperation});
    co_await stopping;
  } catch (...) {
    failed = true;
  }
  if (failed) {
    if (isCurrent()) {
      update([this, origin] { _setHomeError(_text("disconnect_stop_unconfirmed"), {.origin = origin}); });
      if (restore) restore();
    }
    co_return;
  }
  if (isCurrent()) {
    update([this, origin] {
      connectState(ConnectState::disconnect);
      _setHomeError(_text("connect_no_internet"), {.origin = origin});
    });
  } else if (restore) {
    restore();
  }
}

}  // namespace korvel::app
