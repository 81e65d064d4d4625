// A row tap in the service sheet, and moving a live tunnel to the tapped service. The tap
// selects the service at once; with the tunnel up or connecting, the tunnel then moves to it
// with the protocol in use, under the controller's switch hold, as one owned operation that
// gives way to anything newer (a press of the button, another tap, an account change).

#include <memory>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/purchased_service_intent.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Task<void> HomePageState::_selectService(ActiveServicePtr service) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!service) co_return;
  _selection._customerChoseService = true;
  PurchasedServiceIntent::instance().forget().ignore();
  NewServiceWatch::instance().customerChose(MyAPI::_accessTokenOwner(MyAPI::accessToken));
  const bool live = _connectState == ConnectState::connect || _connectState == ConnectState::connecting;
  if (_selectedService && _selectedService->id() == service->id()) {
    update([] {});
    co_return;
  }
  update([this, service] {
    _selectedService = service;
    _syncSelectedProtocolWithService();
  });
  if (live && !_switch._switching) {
    const async::Task<void> moving = _moveTunnelTo(service);
    co_await moving;
  }
}

async::Task<void> HomePageState::_moveTunnelTo(ActiveServicePtr target) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (_switch._switching || !mounted() || !target || _selectedServiceIdForZel() != target->id()) co_return;

  auto run = std::make_shared<HomeSwitchRun>(HomeSwitchRun{.origin = HomeErrorOrigin::capture()});
  run->serviceId = target->id();
  run->switchNumber = ++_switch._switchSeq;
  run->protocol = _protocol;
  run->operation = _operationSeq;
  run->intent = MyVPN::state().intentRevision;
  const CurrencyTest contextCurrent = _switchContextTest(run, nullptr);
  const CurrencyTest current = [contextCurrent, run] {
    return contextCurrent() && MyVPN::state().intentRevision == run->intent;
  };
  const CapturedStop stop = _captureSwitchStop(contextCurrent, run->protocol);

  _switch._switching = true;
  _switch._switchStopRequested = false;
  _switch._beginSwitchStop(std::nullopt, target->id());
  MyVPN::trace("move tunnel: \u2192 " + target->id() + ", tearing down");

  try {
    SwitchReplace replace{.run = run,
                          .protocol = run->protocol,
                          .capturedStop = stop,
                          .current = current,
                          .contextCurrent = contextCurrent,
                          .userInitiated = true};
    const async::Task<void> replacing = _replaceLiveTunnel(std::move(replace));
    co_await replacing;
  } catch (...) {
    if (current()) update([this] { _switch._noteSwitchStopFailed(); });
  }
  const async::Task<void> ending = _endSwitch(run, current);
  co_await ending;
}

}  // namespace korvel::app
