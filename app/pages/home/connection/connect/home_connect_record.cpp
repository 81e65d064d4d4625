// The tests and hooks of one connect from the home screen: whether it still owns the screen,
// and the adoption of the counters its own nested operations move.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace {

// The page behind a weak reference, while it exists.
HomePageState* pageOf(const std::weak_ptr<toolkit::ui::StateBase>& weak, std::shared_ptr<toolkit::ui::StateBase>& hold) {
  // The lock lands in the caller's `hold`, so the returned raw pointer stays valid only as long as
  // that variable lives. Once the page is gone the lock is empty and the result is null.
  hold = weak.lock();
  return static_cast<HomePageState*>(hold.get());
}

}  // namespace

// The loosest of the three tests: a changed identity or a newer switch number ends the connect for
// good, since no hook here adopts either of them.
bool HomePageState::_connectIdentityHolds(const HomeConnectRecord& record) const {
  return identityCurrent(record.identity) && _switch._switchSeq == record.switchSeq;
}

// Adds the operation number to the identity. It ignores the controller revision, so the owner is
// still recognised after the intent has moved.
bool HomePageState::_connectOwnerHolds(const HomeConnectRecord& record) const {
  if (!_connectIdentityHolds(record) || _operationSeq != record.ownOperation) return false;
  // An empty caller test counts as passed.
  return !record.args.ownerCurrent || record.args.ownerCurrent();
}

// The strictest test, needed before the connect acts on the tunnel. A revision that was not
// adopted through the intent hook fails it, as does a cancelled admission.
bool HomePageState::_connectHolds(const HomeConnectRecord& record) const {
  if (record.admissionCancelled || !_connectOwnerHolds(record)) return false;
  if (MyVPN::state().intentRevision != record.adoptableRevision) return false;
  return !record.args.isCurrent || record.args.isCurrent();
}

// The closure holds the record strongly and the page weakly, so keeping it somewhere does not keep
// the page alive; after the page is gone it answers false.
CurrencyTest HomePageState::_connectTestOf(const std::shared_ptr<HomeConnectRecord>& record) {
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  return [weak, record] {
    std::shared_ptr<toolkit::ui::StateBase> hold;
    HomePageState* page = pageOf(weak, hold);
    return page != nullptr && page->_connectHolds(*record);
  };
}

CurrencyTest HomePageState::_connectOwnerTestOf(const std::shared_ptr<HomeConnectRecord>& record) {
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  return [weak, record] {
    std::shared_ptr<toolkit::ui::StateBase> hold;
    HomePageState* page = pageOf(weak, hold);
    return page != nullptr && page->_connectOwnerHolds(*record);
  };
}

// Captures only the record, so it may run after the page is gone. The record moves first and the
// caller's hook runs second, so a test made inside that hook already sees the new revision.
AdoptHook HomePageState::_adoptIntentHookOf(const std::shared_ptr<HomeConnectRecord>& record) {
  return [record](int revision) {
    if (!adoptsRevision(record->adoptableRevision, revision)) return;
    record->adoptableRevision = revision;
    if (record->args.onOwnIntent) record->args.onOwnIntent(revision);
  };
}

AdoptHook HomePageState::_adoptOperationHookOf(const std::shared_ptr<HomeConnectRecord>& record) {
  return [record](int operation) {
    if (!adoptsOperation(record->ownOperation, operation)) return;
    record->ownOperation = operation;
    if (record->args.onOwnOperation) record->args.onOwnOperation(operation);
  };
}

CapturedStop HomePageState::_capturedStopOf(const std::shared_ptr<HomeConnectRecord>& record) {
  CurrencyTest current = _connectTestOf(record);
  AdoptHook adopt = _adoptIntentHookOf(record);
  // Stops only the native start this connect's own apply attempt made, and only while the
  // connect still owns the screen.
  return [record, current, adopt](DisconnectSource, AdoptHook onIntent) -> toolkit::async::Future<bool> {
    // With no attempt, or after losing the screen, it reports false without touching the tunnel.
    if (!record->attempt || !current()) return toolkit::async::makeReadyFuture(false);
    return record->attempt->stopOwnedNativeAttempt([adopt, onIntent](int revision) {
      adopt(revision);
      if (onIntent) onIntent(revision);
    });
  };
}

void HomePageState::_releaseConnectCall(const HomeConnectRecord& record) {
  // Compares operationId, which the adoption hook leaves alone. Once any later operation has
  // raised the counter, the flag belongs to that operation and stays as it is.
  if (_operationSeq == record.operationId) _connectFlow._connectCallRunning = false;
}

}  // namespace korvel::app
