// The trouble-shooter's (and the connection check's) reconnect of the home page: stop the
// tunnel, connect the right service with the right protocol, wait until it is up and confirm
// that it carries traffic. Every step is done for one autofix owner; the moment the page or
// the account moves away from what the owner knows, the flow stops without touching the
// tunnel and answers none.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/features/autofix/controller/autofix_connection_target.h"
#include "app/pages/home/connection/autofix/home_autofix_target.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/services/draxo/ports/draxo_port_probe.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/split_intent/location_split_request.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kPollWait = 500ms;
constexpr time::Duration kRetryWait = 10s;
constexpr time::Duration kStopWait = 15s;

std::string truth(bool value) { return value ? "true" : "false"; }

// Starts the flow's connect; answers whether a connect is under way (`reason` says why not).
async::Task<bool> startAutofixConnect(HomePageState* page, HomeAutofixOwnerPtr owner, std::optional<VPNProtocolType> kind,
                                      ActiveServicePtr target, std::function<bool()> live, CurrencyTest current,
                                      AdoptHook adopt, std::shared_ptr<std::optional<std::string>> reason) {
  reason->reset();
  if (!live()) {
    *reason = "not current before connect";
    co_return false;
  }
  if (page->_connectState == ConnectState::connect || page->_connectState == ConnectState::connecting) co_return true;
  const int lastStop = MyVPN::state()._lastStopRevision;
  try {
    const async::Task<void> connecting =
        page->_connect({.service = owner->checkReconnect() ? target : nullptr,
                        .protocol = kind,
                        .isCurrent = current,
                        .ownerCurrent = [page, owner] { return page->_autofixContextCurrent(*owner); },
                        .onOwnIntent = adopt});
    co_await connecting;
  } catch (...) {
    *reason = "connect threw";
    co_return false;
  }
  if (MyVPN::state()._lastStopRevision != lastStop) {
    *reason = "stopped by another source during connect";
    co_return false;
  }
  if (!page->_autofixResync(*owner)) {
    *reason = "context changed during connect";
    co_return false;
  }
  co_return page->_autofixCurrent(*owner);
}

}  // namespace

async::Task<std::optional<bool>> HomePageState::_autofixReconnect(HomeAutofixOwnerPtr owner,
                                                                  HomeAutofixReconnectArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  HomeAutofixOffWindowPtr window;
  if (_health._autofixOffWindow && !_health._autofixOffWindow->closed && !_health._autofixOffWindow->closing &&
      _health._autofixOffWindow->owner == owner) {
    window = _health._autofixOffWindow;
    window->reconnecting = true;
    if (window->timeLimit) window->timeLimit->cancel();
  }
  std::optional<bool> answer;
  std::exception_ptr failure;
  try {
    const async::Task<std::optional<bool>> running = _autofixReconnectRun(owner, std::move(args));
    answer = co_await running;
  } catch (...) {
    failure = std::current_exception();
  }
  if (window) {
    MyVPN::trace(std::string("autofix: reconnect over, state=") + std::string(connectStateName(_connectState)));
    const async::Future<void> closing = _autofixCloseWindow(
        window, mounted() && _connectState == ConnectState::disconnect, /*respectDeadTunnel=*/false);
    co_await closing;
  }
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

async::Task<std::optional<bool>> HomePageState::_autofixReconnectRun(HomeAutofixOwnerPtr owner,
                                                                     HomeAutofixReconnectArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  HomeAutofixOwner& me = *owner;
  const auto live = [this, owner, wanted = args.wanted] { return _autofixCurrent(*owner) && (!wanted || wanted()); };
  const auto stopped = [this, owner, onUnknown = args.onUnknown](const std::string& reason) -> std::optional<bool> {
    MyVPN::trace(std::string(owner->traceName()) + " reconnect: stopped (" + reason +
                 "), context=" + truth(_autofixContextCurrent(*owner)) + ", intent=" + truth(_autofixCurrent(*owner)));
    if (onUnknown) onUnknown(reason);
    return std::nullopt;
  };

  if (args.resyncFirst && !_autofixResync(me)) co_return stopped("context changed at start");
  if (!live()) co_return stopped("not current at start");
  if (me.checkReconnect()) MyVPN::trace(std::string("check reconnect: start, state=") + std::string(connectStateName(_connectState)));
  const time::MonoTime deadline = async::Executor::current()->now() + autofixReconnectDeadline;

  // Fresh services: waited for in a trouble-shooter flow, in the background for a check.
  if (me.checkReconnect()) {
    _revalidateActiveServersInBackground(/*force=*/true).ignore();
  } else {
    const async::Task<void> refreshing = _revalidateActiveServersInBackground(/*force=*/true);
    co_await refreshing;
  }
  if (!_autofixCurrent(me)) co_return stopped("services refresh");

  // The target: the owner's service, or for a split solution the split entry in front of it.
  const bool splitSolution = args.solution && args.solution->isSplit();
  std::optional<LocationSplitConfig> split;
  if (splitSolution) {
    std::optional<json::Json> reply;
    try {
      const async::Task<json::Json> asking = locationSplitRequest("", me.scope, [this, owner] { return _autofixCurrent(*owner); });
      reply = co_await asking;
    } catch (...) {
      reply.reset();
    }
    if (!_autofixCurrent(me)) co_return stopped("split superseded");
    if (!reply) co_return stopped("split config");
    const json::Json* data = json::presentMember(*reply, "data");
    try {
      if (data != nullptr && data->is_object()) split = LocationSplitConfig::fromJson(*data);
    } catch (const SplitConfigFormatException&) {
      split.reset();
    }
    if (!split) co_return stopped("split config");
  }
  // The connection check's reconnect brings back the owner's service as it is, whatever its kind.
  ActiveServicePtr target =
      me.checkReconnect() ? nullptr
                          : autofixConnectionTarget(_servicesList._services, args.solution, me.targetServiceId, split);
  // A service the list does not hold (the saved free service, a selection not yet listed).
  if (!target && !splitSolution && (me.checkReconnect() ||
      std::none_of(_servicesList._services.begin(), _servicesList._services.end(),
                   [&me](const ActiveServicePtr& s) { return s && s->id() == me.targetServiceId; }))) {
    target = autofixTargetService(_servicesList._services, _selectedService, _free._savedFreeService, me.targetServiceId);
  }
  if (!target) co_return stopped("no target VPN");

  {
    const async::Future<void> dropping = DraxoProfileCache::invalidate(
        target->id(), [this, owner] { return _autofixCurrent(*owner); }, /*keepOffline=*/true);
    co_await dropping;
  }
  if (!_autofixCurrent(me)) co_return stopped("profile cache");

  const std::optional<std::string> protocolName = args.protocol;
  if (me.checkReconnect() && (!protocolName || *protocolName == "korvel-draxo") &&
      !text::trim(target->ipv4()).empty()) {
    const async::Future<std::optional<std::string>> probing =
        probeWorkingDraxoPort(std::string(text::trim(target->ipv4())), target->id());
    const std::optional<std::string> port = co_await probing;
    if (!_autofixCurrent(me)) co_return stopped("port probe");
    DraxoPortPlans::setDraxoPortOverride(target->id(), port == "22" ? std::nullopt : port);
  }

  if (!_selectedService || _selectedService->id() != target->id()) {
    update([this, owner, target] {
      _selectedService = target;
      owner->expectedServiceId = target->id();
    });
  }
  const std::optional<VPNProtocolType> kind =
      protocolName ? VPNProtocolFactory::typeFromBackendName(*protocolName) : std::nullopt;
  const CurrencyTest current = [this, owner] { return _autofixCurrent(*owner); };
  const AdoptHook adopt = _autofixAdoptIntent(owner);
  const CapturedStop capturedStop = [owner](DisconnectSource, AdoptHook) -> async::Future<bool> {
    return owner->stop ? owner->stop() : async::makeReadyFuture(false);
  };

  if (!kind || *kind == _protocol) {
    if (_connectState == ConnectState::connect || _connectState == ConnectState::connecting) {
      bool stopFailed = false;
      try {
        const async::Task<void> stopping = _disconnect(
            {.source = me.source, .capturedStop = capturedStop, .isCurrent = current, .onOwnIntent = adopt});
        co_await stopping;
      } catch (...) {
        stopFailed = true;
      }
      if (stopFailed) {
        if (!_autofixContextCurrent(me)) co_return stopped("stop threw");
        const async::Task<bool> forcing = _autofixForceStop(owner, me.source);
        if (!co_await forcing) co_return stopped("force stop failed");
        if (!_autofixCurrent(me)) co_return stopped("after force stop");
      } else {
        if (!_autofixCurrent(me)) co_return stopped("after stop");
        const async::Future<bool> waiting = MyVPN::waitUntilDisconnected(kStopWait, current);
        if (!co_await waiting) co_return stopped("not disconnected in 15 s");
        if (!_autofixCurrent(me)) co_return stopped("after disconnected");
      }
    }
  } else {
    // Another protocol: the page's switch of the live tunnel, made by the fix.
    const async::Task<void> switching =
        _switchProtocol(*kind, HomeSwitchArgs{.by = "autofix", .customerChoice = false, .isCurrent = current});
    co_await switching;
    const bool switched = current() && _protocol == *kind && !_switch._switchStopError;
    if (switched) owner->expectedProtocol = *kind;
    if (!switched || !_autofixCurrent(me) || _switch._switchStopError || _switch._switchStopRequested) {
      co_return stopped("protocol switch");
    }
  }

  auto startReason = std::make_shared<std::optional<std::string>>();
  const auto start = [this, owner, kind, target, live, current, adopt, startReason] {
    return startAutofixConnect(this, owner, kind, target, live, current, adopt, startReason);
  };

  {
    const async::Task<bool> starting = start();
    if (!co_await starting) {
      if (live()) co_return false;
      co_return stopped(startReason->value_or("connect superseded"));
    }
  }

  const bool retryAny = !me.checkReconnect() && !protocolName;
  const auto selectionOnTarget = [this, target] { return _selectedService && _selectedService->id() == target->id(); };
  while (live() && async::Executor::current()->now() < deadline) {
    if (!selectionOnTarget()) co_return stopped("selection moved");
    if (_connectState == ConnectState::connect && !_connectFlow._connectCallRunning) break;
    if (_connectState != ConnectState::disconnect || _connectFlow._connectCallRunning) {
      co_await async::delay(kPollWait);
      continue;
    }
    const std::string detail = text::asciiLower(
        MyVPN::state().lastConnectResult ? MyVPN::state().lastConnectResult->detail.value_or("") : std::string());
    const bool nodeNotReady = detail.find("draxo_node_not_ready") != std::string::npos ||
                              detail.find("draxo node is not ready") != std::string::npos;
    if (!retryAny && !nodeNotReady) co_return false;
    if (!_autofixRetryable(detail)) co_return false;
    co_await async::delay(kRetryWait);
    if (!live() || !selectionOnTarget()) co_return stopped("superseded while retrying");
    if (async::Executor::current()->now() >= deadline) co_return false;
    const async::Task<bool> again = start();
    if (!co_await again) {
      if (live()) co_return false;
      co_return stopped(startReason->value_or("connect superseded"));
    }
  }

  if (!live() || !selectionOnTarget()) co_return stopped("superseded after wait");
  if (_connectState != ConnectState::connect) co_return false;
  const VPNProtocolType judged = kind.value_or(_protocol);
  if (MyVPN::state().activeServiceId != target->id() || MyVPN::activeProtocolType() != judged) {
    co_return stopped("another VPN or protocol active");
  }
  TunnelHealthWatchdog& watchdog = _tunnelHealthWatchdog();
  watchdog.sessionStarted();
  const async::Task<TunnelHealth> inspecting = watchdog.inspect();
  const TunnelHealth health = co_await inspecting;
  if (live() && selectionOnTarget() && MyVPN::state().activeServiceId == target->id() &&
      MyVPN::activeProtocolType() == judged && _connectState == ConnectState::connect &&
      health != TunnelHealth::unknown) {
    AutofixTrigger::recordTraffic(health == TunnelHealth::alive, std::string(backendName(me.expectedProtocol)),
                                  target->id());
    co_return health == TunnelHealth::alive;
  }
  co_return stopped("health unknown or moved");
}

}  // namespace korvel::app
