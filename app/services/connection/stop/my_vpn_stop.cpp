// Disconnecting and stop ownership. Every stop takes the next intent revision, so it
// supersedes every attempt in flight at once; it stops the driver's own tunnel, or exactly
// the owned Draxo operation its receipt names, and it writes, clears and reports only while
// it still owns its revision, so a late stop never ends, forgets or reports a newer tunnel.

#include <algorithm>

#include "app/services/api/my_api.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/token_refresh/token_refresh.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::channels::ChannelError;
using namespace my_vpn;

namespace {

constexpr time::Duration kShutdownWait = 15s;
constexpr time::Duration kShutdownPoll = 300ms;

// The stops made on the customer's behalf: they end the wish for the tunnel.
bool byCustomer(DisconnectSource source) {
  return source == DisconnectSource::user || source == DisconnectSource::zel || source == DisconnectSource::cli;
}

const char* yesNo(bool value) { return value ? "true" : "false"; }

// The receipt filed for the Draxo operation that runs, for a Draxo driver that started none
// itself (one the status probe or the launch restore adopted): the newest receipt of a Draxo
// start of this account. Its stop names its own operation, so it can never end another one.
PhysicalStop receiptOfRunningDraxoOperation(const AccountRequestScope& scope) {
  const PhysicalReceipt* newest = nullptr;
  for (const auto& [driver, receipt] : MyVPN::state().nativeStartStop._physicalReceipts) {
    if (!isDraxo(driver) || !sameNativeAccount(receipt.account, scope)) continue;
    if (newest == nullptr || receipt.intent > newest->intent) newest = &receipt;
  }
  return newest ? newest->stop : nullptr;
}

bool adoptedDraxo(const VpnDriver& driver) {
  const auto* draxo = dynamic_cast<const DraxoVPNProtocol*>(driver.get());
  return draxo != nullptr && !draxo->startedNativeOperation();
}

// The engine's own stop of a driver the fence found silent: for a Draxo engine the stop that
// names its operation (its receipt, or the one being confirmed), else the driver's stop.
Task<bool> ownStopOf(VpnDriver driver, AccountRequestScope scope) {
  try {
    if (isDraxo(driver)) {
      PhysicalStop stop;
      if (const auto it = MyVPN::state().nativeStartStop._physicalReceipts.find(driver);
          it != MyVPN::state().nativeStartStop._physicalReceipts.end() &&
          sameNativeAccount(it->second.account, scope)) {
        stop = it->second.stop;
      } else if (MyVPN::state().nativeStartStop._capturedPhysicalStop &&
                 MyVPN::state().nativeStartStop._capturedPhysicalStop->handler == driver) {
        stop = MyVPN::state().nativeStartStop._capturedPhysicalStop->stop;
      } else if (!std::static_pointer_cast<DraxoVPNProtocol>(driver)->startedNativeOperation()) {
        stop = receiptOfRunningDraxoOperation(scope);
      }
      if (stop) co_return co_await (*stop)({});
    }
    co_return co_await driver->disconnect();
  } catch (...) {
  }
  co_return false;
}

// The driver's own stop; a Draxo driver's says when the tunnel moves.
Future<bool> stopHandler(const VpnDriver& handler, bool moving) {
  if (moving) {
    if (const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(handler)) return draxo->disconnect({.moving = true});
  }
  return MyVPN::stopProtocolHandler(handler);
}

// Brings a background daemon's session in step (at once on this platform, where there is
// none) and, when it is, removes the on-demand service.
Task<> prepareSwitch(std::shared_ptr<bool> prepared, std::function<bool()> mayMutate) {
  *prepared = co_await TokenRefresh::syncLinuxDaemonSession();
  if (*prepared && mayMutate()) co_await MyVPN::_writeOnDemandService(std::nullopt);
}

// What one stop owns, from the moment it took its revision.
struct StopPlan {
  DisconnectSource source;
  int intent;
  int accountRevision;
  NullableTest beforeNativeStop;
  VpnDriver handler;
  PhysicalStop physicalStop;
  // The physical stop is the running operation's receipt, not this driver's own.
  bool receiptOfAdoptedDraxo = false;
  // A Draxo tunnel stopped for a Draxo start: the runner keeps its place for that start.
  bool moving = false;
  AccountRequestScope scope;
  NullableTest session;
  NullableTest completion;
};

Task<bool> disconnectOwned(StopPlan plan) {
  const int n = plan.intent;
  const int r = plan.accountRevision;
  const NullableTest completion = plan.completion;
  const NullableTest session = plan.session;
  const NullableTest beforeNativeStop = plan.beforeNativeStop;
  const auto ownsStopCompletion = [n, r, completion] {
    return MyVPN::state().intentRevision == n && accountRevisionNow() == r && notFalse(completion);
  };
  const std::function<bool()> isCurrent = [ownsStopCompletion, session] {
    return ownsStopCompletion() && notFalse(session);
  };
  const std::function<bool()> mayMutate = [isCurrent, beforeNativeStop] {
    return isCurrent() && notFalse(beforeNativeStop);
  };

  VpnDriver handler = plan.handler ? plan.handler : MyVPN::state().activeProtocol;
  if (!handler) handler = VPNProtocolFactory::createByType(MyVPN::state()._selectedProtocol);
  if (!handler) co_return false;
  const std::string kind = kindName(handler->type());

  const std::optional<std::string> stoppedService = MyVPN::state().activeServiceId;
  const bool stoppedSplit = MyVPN::state().splitTunnelActive;
  const std::string stoppedProtocol(backendName(MyVPN::state()._selectedProtocol));
  const time::MonoTime start = monoNow();

  auto prepared = std::make_shared<bool>(false);
  // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
  const Future<bool> preparation =
      MyVPN::_mutatePreferences([mayMutate]() -> std::optional<bool> { return mayMutate(); },
                                [prepared, mayMutate] { return prepareSwitch(prepared, mayMutate).future(); });
  co_await preparation;
  MyVPN::trace("disconnect: " + kind + " prepareSwitch=" + yesNo(*prepared) + " in " + MyVPN::_ms(start));
  if (!mayMutate()) co_return false;

  const PhysicalStop& physical = plan.physicalStop;
  bool engineStopped = false;
  if (physical) {
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    MyVPN::state().nativeStartStop._capturedPhysicalStop = CapturedPhysicalStop{handler, physical};
    engineStopped = co_await (*physical)({.moving = plan.moving});
  } else {
    std::exception_ptr failure;
    std::string failureCode;
    try {
      engineStopped = co_await stopHandler(handler, plan.moving);
    } catch (const ChannelError& e) {
      failure = std::current_exception();
      failureCode = e.code();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      bool nothingRuns = false;
      if (failureCode == DraxoVPNProtocol::kOperationUnknown && adoptedDraxo(handler)) {
        // A Draxo driver that started no operation (its connect had not reached its start
        // yet, or it was adopted): when the engine runs no tunnel, there is nothing to stop.
        const Task<ConnectionStatus> reading = boundedStatus(handler, false);
        nothingRuns = co_await reading == ConnectionStatus::disconnected;
        if (!isCurrent()) co_return false;
      }
      if (failureCode == DraxoVPNProtocol::kOperationOwnerRequired && *prepared) {
        engineStopped = false;
      } else if (nothingRuns) {
        engineStopped = true;
      } else if (failureCode == DraxoVPNProtocol::kOperationUnknown && adoptedDraxo(handler)) {
        // No stop of this run names the running Draxo operation; the runner ends it when the
        // app quits.
        MyVPN::trace("disconnect: " + kind + " holds no stop of the running operation");
        throw ChannelError(DraxoVPNProtocol::kOperationUnknown, std::string(MyVPN::kQuitToEndDraxoTunnel));
      } else {
        std::rethrow_exception(failure);
      }
    }
  }
  if (!isCurrent()) co_return false;
  MyVPN::trace("disconnect: " + kind + " engine stop=" + yesNo(engineStopped) + " in " + MyVPN::_ms(start));

  // An unconfirmed shutdown whose last fence test failed only on silent engines: the
  // customer's stop releases it once every one of those engines' own stops confirmed, so a
  // silent engine cannot refuse every later start.
  if (byCustomer(plan.source) && engineStopped && MyVPN::state().nativeStartStop._nativeStopUnconfirmed &&
      !MyVPN::state().nativeStartStop._silentFenceEngines.empty()) {
    const std::vector<VpnDriver> silent = MyVPN::state().nativeStartStop._silentFenceEngines;
    bool allStopped = true;
    for (const VpnDriver& engine : silent) {
      if (engine == handler || engine->type() == handler->type()) continue;  // its stop just ran
      const bool stopped = co_await ownStopOf(engine, plan.scope);
      if (!isCurrent()) co_return false;
      if (!stopped) {
        allStopped = false;
        break;
      }
    }
    if (allStopped) {
      if (MyVPN::state().nativeStartStop._capturedPhysicalStop) {
        MyVPN::_forgetPhysicalStop(MyVPN::state().nativeStartStop._capturedPhysicalStop->stop);
      }
      MyVPN::state().nativeStartStop._unconfirmedStop.reset();
      MyVPN::state().nativeStartStop._nativeStopUnconfirmed = false;
      MyVPN::state().nativeStartStop._silentFenceEngines.clear();
      MyVPN::trace("disconnect: unconfirmed shutdown released, every silent engine's own stop confirmed");
    }
  }

  if (physical && !engineStopped) {
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    co_return false;
  }
  if (physical) MyVPN::_forgetPhysicalStop(physical);

  bool stopped = engineStopped;
  if (*prepared && !engineStopped) {
    const Future<ConnectionStatus> probe =
        MyVPN::status({.isCurrent = [isCurrent]() -> std::optional<bool> { return isCurrent(); }, .preserveUnknown = true});
    stopped = co_await probe == ConnectionStatus::disconnected;
  }
  // A receipt of the running operation confirms that operation, not what this driver reads.
  const ConnectionStatus driverStatus = physical && engineStopped && stopped && !plan.receiptOfAdoptedDraxo
                                            ? ConnectionStatus::disconnected
                                            : co_await MyVPN::_ownedDisconnectStatus(handler);
  if (!isCurrent()) co_return false;
  if (!stopped || driverStatus != ConnectionStatus::disconnected) {
    stopped = co_await MyVPN::waitUntilDisconnected(kShutdownWait, isCurrent, handler);
  }
  if (!isCurrent()) co_return false;
  MyVPN::trace(std::string("disconnect: done stopped=") + yesNo(stopped) + " in " + MyVPN::_ms(start));

  if (stopped) {
    if (MyVPN::state().nativeStartStop._unconfirmedStop &&
        MyVPN::state().nativeStartStop._unconfirmedStop->scope.isCurrentNativeSession() && !engineStopped) {
      co_return false;
    }
    MyVPN::_confirmedNativeStop(handler, plan.scope);
    MyAPI::dropPooledConnections();
    MyVPN::state().activeServiceId.reset();
    MyVPN::state().splitTunnelActive = false;
    co_await MyVPN::_rememberActive(std::nullopt, std::nullopt);
    if (MyVPN::state().intentRevision != n || accountRevisionNow() != r || !notFalse(completion) ||
        MyVPN::state().activeServiceId) {
      co_return false;
    }
    AutofixTrigger::recordDisconnected(stoppedService);
    ConnectionEvents::disconnected(stoppedProtocol, stoppedService, std::string(wireName(plan.source)), stoppedSplit);
  }
  MyVPN::connectionRevision().raise();
  co_return stopped;
}

Task<bool> waitTask(time::Duration budget, std::function<bool()> isCurrent, VpnDriver stoppedHandler) {
  const auto current = [&isCurrent] { return isCurrent && isCurrent(); };
  const time::MonoTime deadline = monoNow() + budget;
  const auto read = [&]() -> Future<ConnectionStatus> {
    if (stoppedHandler) return boundedStatus(stoppedHandler, false).future();
    return MyVPN::status({.isCurrent = [isCurrent]() -> std::optional<bool> { return isCurrent && isCurrent(); },
                          .preserveUnknown = true});
  };
  while (monoNow() < deadline) {
    if (!current()) co_return false;
    const ConnectionStatus now = co_await read();
    if (!current()) co_return false;
    if (now == ConnectionStatus::disconnected && co_await KillSwitchSettings::nativePreferencesDrained()) {
      co_return current();
    }
    co_await toolkit::async::delay(kShutdownPoll);
  }
  if (!current()) co_return false;
  const ConnectionStatus last = co_await read();
  const bool down = last == ConnectionStatus::disconnected && co_await KillSwitchSettings::nativePreferencesDrained();
  if (!down) {
    const std::string live = co_await MyVPN::liveProbe(isCurrent);
    if (current()) MyVPN::trace("waitUntilDisconnected: gave up, live: " + live);
  }
  co_return down && current();
}

}  // namespace

Future<bool> MyVPN::disconnect(DisconnectOptions options) {
  if (options.beforeNativeStop) {
    const std::optional<bool> go = options.beforeNativeStop();
    if (go.has_value() && !*go) return toolkit::async::makeReadyFuture(false);
  }
  const bool releaseHolds =
      ReconnectHold::ownerToken.has_value() && options.source != DisconnectSource::switching && !options.keepReconnectHold;
  Future<bool> stop = _beginDisconnect(
      options.source, {.beforeNativeStop = std::move(options.beforeNativeStop), .nextKind = options.nextKind});
  if (releaseHolds) settledOf(stop).onComplete([](const Future<void>&) { ReconnectHold::releaseAll().ignore(); });
  return stop;
}

Future<bool> MyVPN::_beginDisconnect(DisconnectSource source, BeginDisconnectOptions options) {
  const VpnDriver handler = options.capturedHandler ? options.capturedHandler : state().activeProtocol;
  AccountRequestScope scope = captureScope();
  PhysicalStop physical = options.capturedPhysicalStop;
  bool receiptOfAdoptedDraxo = false;
  if (!physical && handler) {
    if (state().nativeStartStop._nativeStopUnconfirmed && state().nativeStartStop._capturedPhysicalStop &&
        state().nativeStartStop._capturedPhysicalStop->handler == handler) {
      physical = state().nativeStartStop._capturedPhysicalStop->stop;
    } else {
      physical = _physicalStopFor(handler, state().intentRevision, scope);
    }
    if (!physical && adoptedDraxo(handler)) {
      physical = receiptOfRunningDraxoOperation(scope);
      receiptOfAdoptedDraxo = physical != nullptr;
    }
  }
  const bool moving = isDraxo(handler) && options.nextKind == VPNProtocolType::korvelDraxo;
  if (moving) trace("disconnect: the Draxo tunnel moves, its place is kept for the next start");
  state()._lastStopRevision = ++state().intentRevision;
  if (byCustomer(source)) VpnDesiredState::forget("disconnect_" + std::string(wireName(source))).ignore();
  const int account = accountRevisionNow();

  NullableTest session = options.ownsSession;
  NullableTest completion = options.ownsCompletion;
  if (physical) {
    // A physical stop acts for the account it was taken under only.
    const auto narrowed = [scope](NullableTest caller) -> NullableTest {
      return [scope, caller]() -> std::optional<bool> {
        if (!scope.isCurrentNativeSession()) return false;
        return notFalse(caller);
      };
    };
    session = narrowed(session);
    completion = narrowed(completion);
  }
  Future<bool> stop = disconnectOwned(StopPlan{.source = source,
                                               .intent = state().intentRevision,
                                               .accountRevision = account,
                                               .beforeNativeStop = std::move(options.beforeNativeStop),
                                               .handler = handler,
                                               .physicalStop = physical,
                                               .receiptOfAdoptedDraxo = receiptOfAdoptedDraxo,
                                               .moving = moving,
                                               .scope = scope,
                                               .session = std::move(session),
                                               .completion = std::move(completion)})
                          .future();
  Future<void> inFlight = settledOf(stop);
  state().nativeStartStop._nativeStops.push_back(inFlight);
  inFlight.onComplete([inFlight](const Future<void>&) { std::erase(state().nativeStartStop._nativeStops, inFlight); });
  return stop;
}

std::function<Future<bool>()> MyVPN::captureConditionalStop(VpnDriver driver, NullableTest beforeNativeStop,
                                                            std::string serviceId, PhysicalStop capturedPhysicalStop,
                                                            DisconnectSource source,
                                                            std::optional<VPNProtocolType> nextKind) {
  const int intent = state().intentRevision;
  const int account = accountRevisionNow();
  const std::string owner = tokenOwnerNow();
  const AccountRequestScope scope = captureScope();
  const PhysicalStop physical = capturedPhysicalStop ? capturedPhysicalStop : _physicalStopFor(driver, intent, scope);
  const NullableTest ownsCompletion = [account, owner, scope, driver]() -> std::optional<bool> {
    return accountRevisionNow() == account && tokenOwnerNow() == owner && scope.isCurrentNativeSession() &&
           state().activeProtocol == driver;
  };
  const NullableTest ownsSession = [ownsCompletion, serviceId]() -> std::optional<bool> {
    return notFalse(ownsCompletion) && !serviceId.empty() && state().activeServiceId == serviceId;
  };
  auto fired = std::make_shared<bool>(false);
  return [=]() -> Future<bool> {
    if (*fired || !state().nativeStartStop._nativeStops.empty() || state().intentRevision != intent ||
        !answersTrue(ownsSession) || !answersTrue(beforeNativeStop)) {
      return toolkit::async::makeReadyFuture(false);
    }
    *fired = true;
    return _beginDisconnect(source, {.beforeNativeStop = beforeNativeStop,
                                     .capturedHandler = driver,
                                     .capturedPhysicalStop = physical,
                                     .ownsCompletion = ownsCompletion,
                                     .ownsSession = ownsSession,
                                     .nextKind = nextKind});
  };
}

std::function<Future<bool>()> MyVPN::captureCurrentConditionalStop(NullableTest beforeNativeStop, std::string serviceId,
                                                                   DisconnectSource source,
                                                                   std::optional<VPNProtocolType> nextKind) {
  if (!state().activeProtocol) return [] { return toolkit::async::makeReadyFuture(false); };
  return captureConditionalStop(state().activeProtocol, std::move(beforeNativeStop), std::move(serviceId), nullptr,
                                source, nextKind);
}

Future<bool> MyVPN::waitUntilDisconnected(time::Duration budget, std::function<bool()> isCurrent,
                                          VpnDriver stoppedHandler) {
  return waitTask(budget, std::move(isCurrent), std::move(stoppedHandler)).future();
}

Future<ConnectionStatus> MyVPN::_ownedDisconnectStatus(VpnDriver driver) { return boundedStatus(std::move(driver), false).future(); }

Future<bool> MyVPN::stopProtocolHandler(VpnDriver driver) { return driver->disconnect(); }

}  // namespace korvel::app
