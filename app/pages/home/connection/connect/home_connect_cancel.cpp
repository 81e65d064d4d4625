// Cancelling a connect from outside it (the assistant, a caller's own time-out): during the
// admission, before the service is known, and during the controller's call; and what the
// screen shows once a cancelled call has completed.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The tunnel's status keeping unknown; a failed read counts as unknown.
async::Task<ConnectionStatus> statusOrUnknown() {
  try {
    const async::Future<ConnectionStatus> reading = HomePageState::_statusKeepingUnknown();
    co_return co_await reading;
  } catch (...) {
    co_return ConnectionStatus::unknown;
  }
}

}  // namespace

async::Task<void> HomePageState::_cancelConnectAdmission(std::shared_ptr<HomeConnectRecord> record) {
  if (!record->admissionPending) co_return;
  const bool held = _connectHolds(*record);
  const int operation = _operationSeq;
  const int revision = MyVPN::state().intentRevision;
  // From here on the connect test fails and the connect stops at its next check.
  record->admissionPending = false;
  record->admissionCancelled = true;
  if (!held) co_return;

  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const CurrencyTest cancelTest = [weak, record, operation, revision] {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    if (!page) return false;
    const auto* self = static_cast<HomePageState*>(page.get());
    return self->_connectIdentityHolds(*record) && self->_operationSeq == operation &&
           MyVPN::state().intentRevision == revision;
  };
  if (!cancelTest()) co_return;
  update([this, record] {
    _connectFlow._connectCallRunning = false;
    _connectFlow._connectAttemptOpen = false;
    _buttonPressed = false;
    connectState(ConnectState::disconnecting);
    _setHomeError(_text("connection_timeout_please_try_again"), {.origin = record->origin});
  });
  const ConnectionStatus status = co_await statusOrUnknown();
  if (!cancelTest()) co_return;
  update([this, status] {
    _connectFlow._connectCallRunning = false;
    _connectFlow._connectAttemptOpen = false;
    _buttonPressed = false;
    connectState(status == ConnectionStatus::disconnected ? ConnectState::disconnect
                 : status == ConnectionStatus::connected  ? ConnectState::connect
                                                          : ConnectState::disconnecting);
  });
}

async::Task<void> HomePageState::_cancelPendingConnectCall(std::shared_ptr<HomeConnectRecord> record) {
  if (!record->callPending || !record->attempt) co_return;
  const bool held = _connectHolds(*record) && _switch._switchSeq == record->switchSeq;
  const int revision = MyVPN::state().intentRevision;
  const int operation = _operationSeq;
  if (!record->attempt->cancelPendingConnect()) co_return;
  // Only a cancel that superseded this connect's own start (one revision up) owns the screen.
  if (!held || !record->callIssued || MyVPN::state().intentRevision != revision + 1) co_return;
  const int cancelled = MyVPN::state().intentRevision;
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  record->cancelTest = [weak, record, operation, cancelled] {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    if (!page) return false;
    const auto* self = static_cast<HomePageState*>(page.get());
    return self->_connectIdentityHolds(*record) && self->_operationSeq == operation &&
           MyVPN::state().intentRevision == cancelled;
  };
  if (!record->cancelTest()) co_return;
  update([this, record] {
    _buttonPressed = false;
    _connectFlow._connectAttemptOpen = false;
    _connectFlow._connectCallRunning = false;
    connectState(ConnectState::disconnecting);
    _setHomeError(_text("connection_timeout_please_try_again"), {.origin = record->origin});
  });
}

async::Task<void> HomePageState::_observeConnectCancel(std::shared_ptr<HomeConnectRecord> record) {
  if (record->cancelObserved || record->callPending || !record->cancelTest || !record->cancelTest()) co_return;
  record->cancelObserved = true;
  const ConnectionStatus status = co_await statusOrUnknown();
  if (!record->cancelTest()) co_return;
  update([this, record, status] {
    _connectFlow._connectCallRunning = false;
    _connectFlow._connectAttemptOpen = false;
    _buttonPressed = false;
    if (status == ConnectionStatus::disconnected) {
      connectState(ConnectState::disconnect);
      return;
    }
    // The cancelled start left a tunnel that is up or still stopping: its stop was not seen.
    connectState(status == ConnectionStatus::connected ? ConnectState::connect : ConnectState::disconnecting);
    _switch._switchErrorTunnelDown = false;
    _setHomeError(_text(_switch._switchStopFailedKey), {.origin = record->origin});
  });
}

}  // namespace korvel::app
