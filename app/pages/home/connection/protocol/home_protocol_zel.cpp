// The assistant's protocol switch: the same switch a pick in the protocol menu makes, on the
// service the assistant names (selected first when needed), followed by a connect when the
// tunnel was off. It answers true only when the tunnel ends up on or connecting with the asked
// protocol while the call still owns the page; any newer action of the user, an account
// change or the assistant's own action moving on makes it answer false without touching what
// the newer action started.

#include <memory>
#include <vector>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// What one assistant call keeps while it runs.
struct ZelSwitchCapture {
  HomeIdentity account;
  // The selected service must keep this id for as long as the call runs; another selection ends
  // its ownership.
  std::string targetId;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
  // This and the next two fields are snapshots of counters. The call's own steps move them through
  // the adopt hooks, so a mismatch points to someone else's action. If the intent was 7 and the
  // call's own stop makes it 8, the snapshot follows to 8; a later press that makes it 9 no longer
  // matches.
  int operation = 0;
  int intent = 0;
  int switchNumber = 0;
  // Each entry pairs a way to cancel an attempt with a test for whether it is still pending. The
  // switch and the following connect both add to this list.
  std::vector<std::pair<PendingCancel, CurrencyTest>> pending;

  // An attempt without a test counts as not pending.
  bool anyPending() const {
    for (const auto& attempt : pending) {
      if (attempt.second && attempt.second()) return true;
    }
    return false;
  }
};

}  // namespace

// Makes the checks that need no waiting and answers false at once, before any page state changes.
// Only a request that passes them starts the coroutine.
async::Future<bool> HomePageState::_switchProtocolForZel(ZelProtocolSwitch request) {
  const auto answer = [](bool value) { return async::makeReadyFuture(value); };
  if (!mounted() || !_signedIn() || !request.service) return answer(false);
  if (request.originIsCurrent && !request.originIsCurrent()) return answer(false);
  if (_switch._switching || _connectFlow._connectCallRunning) return answer(false);

  ActiveServicePtr target = request.service;
  // The page's own object for this id is preferred; the object in the request is used if the list
  // doesn't hold the id.
  for (const ActiveServicePtr& listed : _servicesList._services) {
    if (listed && listed->id() == request.service->id()) {
      target = listed;
      break;
    }
  }
  // Such a service may only run on Draxo, so another protocol is refused here, while a request for
  // Draxo itself passes.
  if (request.protocol != VPNProtocolType::korvelDraxo &&
      (_splitPinsDraxo(target.get()) || _draxoOnlyService(target.get()))) {
    return answer(false);
  }
  return _runSwitchForZel(std::move(request), std::move(target)).future();
}

async::Task<bool> HomePageState::_runSwitchForZel(ZelProtocolSwitch request, ActiveServicePtr target) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  // Shared, because the tests, hooks and cancel callback handed out below can live longer than
  // this coroutine and must see the same updated values.
  auto capture =
      std::make_shared<ZelSwitchCapture>(ZelSwitchCapture{.account = HomeIdentity::capture(std::nullopt, _protocol)});
  capture->targetId = target->id();
  capture->protocol = _protocol;
  capture->operation = _operationSeq;
  capture->intent = MyVPN::state().intentRevision;
  capture->switchNumber = _switch._switchSeq;
  const std::function<bool()> origin = request.originIsCurrent;
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  // Covers everything but the intent revision, which the next test adds. The stop and the owner
  // checks use this looser form, so a revision moved by the call's own work doesn't fail them.
  const CurrencyTest contextCurrent = [this, weak, capture, origin] {
    const std::shared_ptr<toolkit::ui::StateBase> alive = weak.lock();
    if (!alive || !mounted() || !_signedIn() || !capture->account.accountCurrent()) return false;
    return _selectedServiceIdForZel() == capture->targetId && _protocol == capture->protocol &&
           _operationSeq == capture->operation && _switch._switchSeq == capture->switchNumber && (!origin || origin());
  };
  const CurrencyTest current = [contextCurrent, capture] {
    return contextCurrent() && MyVPN::state().intentRevision == capture->intent;
  };
  const AdoptHook adoptIntent = [capture](int revision) {
    if (adoptsRevision(capture->intent, revision)) capture->intent = revision;
  };
  const AdoptHook adoptOperation = [capture](int id) {
    if (adoptsOperation(capture->operation, id)) capture->operation = id;
  };
  // Taken without a test, since _switchProtocol() reports the number it has just assigned to this
  // call's switch.
  const AdoptHook adoptSwitch = [capture](int number) { capture->switchNumber = number; };
  const PendingAttemptHook retainPending = [capture](PendingCancel cancel, CurrencyTest isPending) {
    capture->pending.emplace_back(std::move(cancel), std::move(isPending));
  };
  // Bound to the tunnel running now, before the selection changes. _switchProtocol() uses this
  // stop instead of capturing one itself.
  const CapturedStop stop = _captureSwitchStop(contextCurrent, request.protocol);

  _selection._customerChoseService = true;
  NewServiceWatch::instance().customerChose(capture->account.tokenOwner);
  PurchasedServiceIntent::instance().forget().ignore();
  // targetId already names the new service, so contextCurrent() is false until this update
  // whenever another service was selected. That is why the first check of current() comes after
  // it.
  if (_selectedServiceIdForZel() != capture->targetId) {
    update([this, target] { _selectedService = target; });
  }

  if (!current()) co_return false;
  if (request.onOwnershipCaptured) request.onOwnershipCaptured(current);
  if (request.onPendingCancellationCaptured) {
    // Walks the shared list when it is called, so attempts added later are covered too, and those
    // that have already settled are skipped.
    request.onPendingCancellationCaptured([capture] {
      for (const auto& attempt : capture->pending) {
        if (attempt.second && attempt.second() && attempt.first) attempt.first().ignore();
      }
    });
  }
  // The two callbacks above run the caller's code, which may have ended this call's ownership.
  if (!current()) co_return false;

  const VPNProtocolType asked = request.protocol;
  HomeSwitchArgs args{.capturedStop = stop,
                      .customerChoice = true,
                      .isCurrent = current,
                      .ownerCurrent = contextCurrent,
                      .onOwnIntent = adoptIntent,
                      .onOwnOperation = adoptOperation,
                      .onOwnProtocol = [capture](VPNProtocolType protocol) { capture->protocol = protocol; },
                      .onOwnSwitch = adoptSwitch,
                      .onPendingAttempt = retainPending};
  const async::Task<void> switching = _switchProtocol(asked, std::move(args));
  co_await switching;

  // _switchProtocol() returns normally even when the stop failed or a newer action ended it, so
  // the outcome is read from the state here.
  if (!current() || capture->anyPending() || _switch._switchStopError || _switch._switchStopRequested) co_return false;
  // A replaced tunnel is already up or connecting. With the tunnel off, the switch only changed
  // the selection, and the connect below is still to be made.
  if (_connectState == ConnectState::connect || _connectState == ConnectState::connecting) co_return true;
  if (!_selectedService || !MyVPN::canConnect(*_selectedService, asked)) co_return false;

  HomeConnectArgs connect{.protocol = asked,
                          .userInitiated = true,
                          .isCurrent = current,
                          .ownerCurrent = contextCurrent,
                          .onOwnIntent = adoptIntent,
                          .onOwnOperation = adoptOperation,
                          .onPendingAttempt = retainPending};
  const async::Task<void> connecting = _connect(std::move(connect));
  co_await connecting;
  // Connecting counts as success, provided that no attempt is left pending and the call still owns
  // the page.
  co_return current() && !capture->anyPending() &&
      (_connectState == ConnectState::connect || _connectState == ConnectState::connecting);
}

}  // namespace korvel::app
