// Switching the protocol of the selected service. The new protocol is selected at once, so
// the pill shows it while the tunnel is replaced; with the tunnel up or connecting, the live
// tunnel moves to it under the controller's switch hold. One switch at a time; any newer
// press, switch, account change or stop revision ends it quietly, and its ending always
// finishes the hold and clears _switch._switching.

#include <exception>
#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/events/connection_events.h"

namespace korvel::app {

namespace async = toolkit::async;

// With the tunnel off, this only selects the target and, for a customer's choice, remembers it.
// With it up or connecting, _replaceLiveTunnel() does the work. Both paths finish in _endSwitch().
async::Task<void> HomePageState::_switchProtocol(VPNProtocolType target, HomeSwitchArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (args.isCurrent && !args.isCurrent()) co_return;
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  // A call without its own test counts as a new action on the page, even if the next line turns it
  // away because a switch is running.
  if (!args.isCurrent) ++_userActionSeq;
  if (_switch._switching) co_return;

  auto run = std::make_shared<HomeSwitchRun>(HomeSwitchRun{.origin = origin});
  run->serviceId = _selectedServiceIdForZel();
  // Marks this run as the newest: a run numbered 4 that finds _switchSeq at 5 knows it has been
  // replaced.
  run->switchNumber = ++_switch._switchSeq;
  // Reported straight away, since the caller's test compares this number too and would take its
  // own switch for a newer one.
  if (args.onOwnSwitch) args.onOwnSwitch(run->switchNumber);
  run->protocol = _protocol;
  run->operation = _operationSeq;
  run->intent = MyVPN::state().intentRevision;
  run->onOwnIntent = args.onOwnIntent;
  run->onOwnOperation = args.onOwnOperation;
  const CurrencyTest contextCurrent = _switchContextTest(run, args.ownerCurrent);
  const CurrencyTest callerCurrent = args.isCurrent;
  const CurrencyTest current = [contextCurrent, run, callerCurrent] {
    return contextCurrent() && MyVPN::state().intentRevision == run->intent && (!callerCurrent || callerCurrent());
  };

  // Captured before the selection changes and before anything is awaited, so it is tied to the
  // tunnel running at the start.
  const CapturedStop stop = args.capturedStop ? args.capturedStop : _captureSwitchStop(contextCurrent, target);
  _switch._switchStopRequested = false;
  _switch._beginSwitchStop(target, std::nullopt);
  const std::string by = args.by.value_or(args.customerChoice ? "user" : "auto");
  // Has to come before the update below, while _protocol still holds the old protocol.
  ConnectionEvents::protocolSwitched(by, std::string(backendName(_protocol)), std::string(backendName(target)),
                                     run->serviceId.value_or(""));

  const bool wasMounted = mounted();
  update([this, run, target, wasMounted] {
    _switch._switching = true;
    _switch._switchStopError.reset();
    if (!wasMounted) return;
    _protocol = target;
    // Moves together with _protocol, because the run's context test compares the two; changing
    // just one would end the run.
    run->protocol = target;
  });
  if (wasMounted && args.onOwnProtocol) args.onOwnProtocol(target);
  // Set even when the page is not mounted, in which case the page's own _protocol is left alone.
  MyVPN::state()._selectedProtocol = target;
  if (args.customerChoice) MyVPN::state().protocolChosenByUser = true;

  try {
    if (args.customerChoice) MyVPN::rememberPreferredProtocol(target);
    if (_connectState == ConnectState::connect || _connectState == ConnectState::connecting) {
      MyVPN::trace("switch protocol: \u2192 " + std::string(vpnProtocolTypeName(target)) + ", tearing down");
      if (_selectedService) {
        const bool customer = args.customerChoice;
        SwitchReplace replace{
            .run = run,
            .protocol = target,
            .capturedStop = stop,
            .current = current,
            .contextCurrent = contextCurrent,
            .userInitiated = customer && by != "autofix",
            .beforeConnect =
                [this, target, customer] {
                  // Runs once the old tunnel is down, right before the new connect. It sets the
                  // choice again because the controller's shared state may have been written
                  // during the waits in between.
                  _protocol = target;
                  MyVPN::state()._selectedProtocol = target;
                  if (!customer) return;
                  MyVPN::state().protocolChosenByUser = true;
                  MyVPN::rememberPreferredProtocol(target);
                },
            .onPendingAttempt = args.onPendingAttempt,
        };
        const async::Task<void> replacing = _replaceLiveTunnel(std::move(replace));
        co_await replacing;
      }
    }
  } catch (...) {
    // A run that is no longer current leaves the error unset, so it doesn't disturb the newer
    // action. The exception stops here, and callers learn of the failure from the switch state.
    if (current()) update([this] { _switch._noteSwitchStopFailed(); });
  }
  // Stands outside the try, so a failed replacement also finishes its hold and clears the
  // switching flag.
  const async::Task<void> ending = _endSwitch(run, current);
  co_await ending;
}

async::Future<DataOrFailure<ActiveServicePtr>> HomePageState::_loadSwitchConfiguration(ActiveServicePtr service,
                                                                                       VPNProtocolType protocol) {
  return MyVPN::loadServiceConfiguration(std::move(service), protocol);
}

}  // namespace korvel::app
