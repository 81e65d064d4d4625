// What a protocol switch and a tunnel move share: the tests of one run, the default stop of
// the tunnel running when it began, replacing the live tunnel under the controller's switch
// hold (fresh service, configuration, hold, stop, wait for down, connect inside the hold) and
// the ending that finishes the hold and hands the button back to the live tunnel.

#include <chrono>
#include <memory>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace std::chrono_literals;

namespace {

// Longest wait for the old tunnel to go down; past it, a run that is still current notes a failed
// stop.
constexpr time::Duration kSwitchDownBound = 15s;

}  // namespace

// The returned test reads the run's fields at each call, so values adopted later count. With
// compareProtocol off, a change of the page's protocol doesn't end the run. The weak pointer lets
// the test outlive the page and then answer false.
CurrencyTest HomePageState::_switchContextTest(const std::shared_ptr<HomeSwitchRun>& run, CurrencyTest ownerCurrent,
                                               bool compareProtocol) {
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  return [this, weak, run, ownerCurrent, compareProtocol] {
    const std::shared_ptr<toolkit::ui::StateBase> alive = weak.lock();
    if (!alive || !mounted()) return false;
    return run->origin.isCurrent() && !_switch._switchStopRequested && _switch._switchSeq == run->switchNumber &&
           _selectedServiceIdForZel() == run->serviceId && (!compareProtocol || _protocol == run->protocol) &&
           _operationSeq == run->operation && (!ownerCurrent || ownerCurrent());
  };
}

CapturedStop HomePageState::_captureSwitchStop(CurrencyTest contextCurrent, std::optional<VPNProtocolType> nextKind) {
  // With no tunnel running there is nothing to stop: the callable answers false and leaves the
  // intent revision alone.
  if (!MyVPN::state().activeServiceId) {
    return [](DisconnectSource, AdoptHook) { return async::makeReadyFuture(false); };
  }
  std::function<async::Future<bool>()> conditional =
      MyVPN::captureCurrentConditionalStop([contextCurrent]() -> std::optional<bool> { return contextCurrent(); },
                                           *MyVPN::state().activeServiceId, DisconnectSource::switching, nextKind);
  // The source passed in is not used, as it was fixed to switching when the stop was captured.
  return [conditional](DisconnectSource, AdoptHook onIntent) {
    async::Future<bool> issued = conditional();
    // Read after the stop is issued and before anyone waits on it, so a revision raised by this
    // stop is adopted as the run's own. Otherwise current() would take it for someone else's
    // action and end the run.
    if (onIntent) onIntent(MyVPN::state().intentRevision);
    return issued;
  };
}

// The steps that can fail early, reading the service and loading its configuration, come before
// the stop, so a failure there leaves the live tunnel running. current() is checked after each
// wait, because a newer action may have taken over meanwhile.
async::Task<void> HomePageState::_replaceLiveTunnel(SwitchReplace replace) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const std::shared_ptr<HomeSwitchRun> run = replace.run;
  const CurrencyTest current = replace.current;
  const AdoptHook adoptIntent = [run](int revision) { run->adoptIntent(revision); };
  const AdoptHook adoptOperation = [run](int id) { run->adoptOperation(id); };

  const async::Task<ActiveServicePtr> reading = _freshServiceForConnect(current);
  const ActiveServicePtr fresh = co_await reading;
  if (!current() || !fresh) co_return;

  const async::Future<DataOrFailure<ActiveServicePtr>> loading = _loadSwitchConfiguration(fresh, replace.protocol);
  const DataOrFailure<ActiveServicePtr> loaded = co_await loading;
  if (!current()) co_return;
  // Three cases end here: a reported failure, a success without data, and data holding a null
  // service. The controller's message is shown if there is one, else the general text.
  if (!loaded.isSuccess() || !loaded.data() || !*loaded.data()) {
    const std::string message = loaded.message().value_or(_text(MyVPN::kProtocolConfigurationUnavailableKey));
    const HomeErrorOrigin origin = run->origin;
    update([this, message, origin] { _setHomeError(message, {.origin = origin}); });
    co_return;
  }
  const ActiveServicePtr configured = *loaded.data();

  const async::Future<SwitchHold> holding = MyVPN::holdForSwitch(configured, replace.protocol);
  const SwitchHold hold = co_await holding;
  // Stored before the check that follows, so _endSwitch() can finish the hold even if the run lost
  // its place while waiting for it.
  run->hold = hold;
  if (!current()) co_return;

  HomeDisconnectArgs stop{.source = DisconnectSource::switching,
                          .capturedStop = replace.capturedStop,
                          .isCurrent = current,
                          .onOwnIntent = adoptIntent,
                          .onOwnOperation = adoptOperation};
  const async::Task<void> stopping = _disconnect(std::move(stop));
  co_await stopping;
  if (!current()) co_return;

  // The wait takes the run's test as well as the time limit, so false need not mean a timeout. The
  // failure is therefore noted only if the run is still current.
  const async::Future<bool> downWait = MyVPN::waitUntilDisconnected(kSwitchDownBound, current);
  const bool down = co_await downWait;
  if (!down) {
    if (current()) update([this] { _switch._noteSwitchStopFailed(); });
    co_return;
  }
  if (!current()) co_return;
  // Puts the button in the disconnected state before the new connect begins.
  update([this] { connectState(ConnectState::disconnect); });
  if (!mounted() || !_selectedService || !MyVPN::canConnect(*configured, replace.protocol)) co_return;
  if (replace.beforeConnect) replace.beforeConnect();

  // The freshly configured service is passed along, rather than leaving the connect to go by the
  // page's selection.
  HomeConnectArgs args{.service = configured,
                       .protocol = replace.protocol,
                       .userInitiated = replace.userInitiated,
                       .isCurrent = current,
                       .ownerCurrent = replace.contextCurrent,
                       .onOwnIntent = adoptIntent,
                       .onOwnOperation = adoptOperation,
                       .onPendingAttempt = replace.onPendingAttempt};
  // Connecting through hold.run() keeps the attempt inside the controller's hold. The arguments
  // are copied into the callable, so they don't depend on this frame.
  const async::Future<void> connecting = hold.run([this, args] { return _connect(args).future(); });
  co_await connecting;
}

// Finishes the hold if one was taken, clears the flag, and touches the button only when the run is
// still current.
async::Task<void> HomePageState::_endSwitch(std::shared_ptr<HomeSwitchRun> run, CurrencyTest current) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (run->hold) {
    // Evaluated before the finish is awaited, so the hold is told how the run stood at its end.
    const bool stillCurrent = current();
    const async::Future<void> finishing = run->hold->finish(stillCurrent);
    try {
      co_await finishing;
    } catch (...) {
      // A hold that fails to settle is the controller's to watch; the switch still ends.
    }
  }
  // Comes before the currency check: a run ended by a newer action must clear the flag too, or
  // later switches would be turned away.
  update([this] { _switch._switching = false; });
  if (!current()) co_return;
  const async::Task<void> resync = _resyncButtonWithTunnel(current);
  co_await resync;
  if (current()) update([] {});
}

}  // namespace korvel::app
