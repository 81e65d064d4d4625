// The switch and check holds of the controller: what to hold while a live tunnel is
// replaced or taken down for a check, and when to end the hold.

#include <exception>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr const char* kTag = "VPN";

Future<ConnectionStatus> holdStatus() { return MyVPN::status({.preserveUnknown = true}); }

bool live(ConnectionStatus s) { return s == ConnectionStatus::connected || s == ConnectionStatus::connecting; }

// A hold that ended with the tunnel connected confirms the series; one that ended without
// it counts against the next holds (ReconnectHold::unconfirmedHolds).
void noteHoldEnd(bool connected) {
  if (connected) {
    ReconnectHold::unconfirmedHolds = 0;
  } else {
    ++ReconnectHold::unconfirmedHolds;
  }
}

Task<ReconnectHoldPlan> planTask(ActiveServicePtr service, std::optional<VPNProtocolType> kind, bool excludeSelf) {
  std::vector<std::optional<std::string>> nodes{service->ipv4(), service->ipv6(), service->relayIpv4()};
  bool allowDns = false;
  if (kind) {
    const std::optional<std::string> config = VPNProtocolFactory::getConfigForService(*service, *kind);
    const std::vector<std::string> hosts = config ? ReconnectHold::endpointHosts(*config) : std::vector<std::string>{};
    const ResolvedNodes resolved = co_await ReconnectHold::resolveNodes(hosts);
    nodes.insert(nodes.end(), resolved.addresses.begin(), resolved.addresses.end());
    allowDns = resolved.needsDns;
  }
  co_return ReconnectHoldPlan{.allowDns = allowDns,
                              .engine = MyVPN::holdEngineFor(kind),
                              .excludeSelf = excludeSelf,
                              .excludedApps = {},
                              .nodes = ReconnectHold::nodeAddresses(nodes)};
}

Task<SwitchHold> holdForSwitchTask(ActiveServicePtr service, VPNProtocolType kind, SwitchHoldOptions options) {
  const std::shared_ptr<VPNProtocol> driver = MyVPN::state().activeProtocol;
  std::exception_ptr failure;
  try {
    if (!service) throw async::StateError("no service to switch to");
    const ConnectionStatus status = co_await holdStatus();
    if (!live(status)) co_return SwitchHold(std::nullopt, std::nullopt, std::nullopt, driver);
    bool preEnrolled = options.preEnrolled;
    if (kind == VPNProtocolType::korvelDraxo && !preEnrolled) {
      preEnrolled = co_await DraxoVPNProtocol::preEnroll(service->id());
    }
    const bool excludeSelf =
        options.needsApiInWindow || MyVPN::connectNeedsApiInWindow(*service, kind, preEnrolled, options.userInitiated);
    ReconnectHoldPlan plan = co_await MyVPN::_reconnectHoldPlan(service, kind, excludeSelf);
    const std::optional<int> token = co_await ReconnectHold::arm(plan);
    if (!token) {
      // Refused: the switch goes on with only the app's own requests held.
      co_return SwitchHold(std::nullopt, ReconnectHold::openAppGate(), std::nullopt, driver);
    }
    MyVPN::trace("switch to " + service->id() + "/" + std::string(vpnProtocolTypeName(kind)) + ": hold armed");
    co_return SwitchHold(token, std::nullopt, std::move(plan), driver);
  } catch (...) {
    failure = std::current_exception();
  }
  log::debug(kTag, "switch hold not armed: " + async::describe(failure));
  co_return SwitchHold(std::nullopt, std::nullopt, std::nullopt, driver);
}

Task<bool> awaitConnectedTask() {
  const time::MonoTime end = ReconnectHold::now() + MyVPN::reconnectHoldSettle;
  while (true) {
    const ConnectionStatus status = co_await holdStatus();
    if (status == ConnectionStatus::connected) co_return true;
    if (status == ConnectionStatus::disconnected || ReconnectHold::now() >= end) co_return false;
    co_await async::delay(MyVPN::kHoldPoll);
  }
}

Task<> settleTask(int token, bool waitForConnect) {
  if (ReconnectHold::ownerToken != token) co_return;
  bool connected = false;
  if (waitForConnect) connected = co_await MyVPN::_awaitConnectedForHold();
  if (ReconnectHold::ownerToken != token) co_return;
  co_await ReconnectHold::release(token);
  noteHoldEnd(connected);
}

Task<> finishTask(SwitchHold hold, bool stillCurrent) {
  if (hold.gateToken) ReconnectHold::closeAppGate(*hold.gateToken);
  if (!hold.token || ReconnectHold::ownerToken != hold.token) co_return;
  const int token = *hold.token;
  if (!stillCurrent || MyVPN::state().activeProtocol == hold.driver) {
    // Nothing new is coming under this switch: the hold stays until the tunnel settles.
    ReconnectHold::orphan(token);
    MyVPN::_watchOrphanedHold(token, hold.driver).ignore();
    co_return;
  }
  const ConnectionStatus status = co_await holdStatus();
  co_await MyVPN::_settleHold(token, live(status));
}

bool stillOrphaned(int token) { return ReconnectHold::ownerToken == token && ReconnectHold::orphaned; }

Task<> watchOrphanedTask(int token) {
  const time::MonoTime end = ReconnectHold::now() + MyVPN::kOrphanWatchSpan;
  std::optional<time::MonoTime> idleSince;
  bool connected = false;
  while (ReconnectHold::now() < end) {
    co_await async::delay(MyVPN::kHoldPoll);
    if (!stillOrphaned(token)) co_return;
    if (MyVPN::state().activeApplyLeases > 0) {
      idleSince.reset();
      continue;
    }
    const ConnectionStatus status = co_await holdStatus();
    if (!stillOrphaned(token)) co_return;
    if (status == ConnectionStatus::connected) {
      connected = true;
      break;
    }
    if (status == ConnectionStatus::connecting) {
      idleSince.reset();
      continue;
    }
    const time::MonoTime at = ReconnectHold::now();
    if (!idleSince) idleSince = at;
    if (at - *idleSince >= MyVPN::orphanedHoldIdle) break;
  }
  if (!stillOrphaned(token)) co_return;
  co_await ReconnectHold::release(token);
  noteHoldEnd(connected);
}

Task<> endCheckTask(SwitchHold hold) {
  std::exception_ptr failure;
  try {
    if (hold.gateToken) ReconnectHold::closeAppGate(*hold.gateToken);
    if (hold.token && ReconnectHold::ownerToken == hold.token) {
      const int token = *hold.token;
      const ConnectionStatus status = co_await holdStatus();
      if (status == ConnectionStatus::connecting) {
        co_await MyVPN::_settleHold(token, true);
      } else if (ReconnectHold::ownerToken == token) {
        co_await ReconnectHold::release(token);
        if (status == ConnectionStatus::connected) ReconnectHold::unconfirmedHolds = 0;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  log::debug(kTag, "check hold not released cleanly: " + async::describe(failure));
  co_await ReconnectHold::releaseAll();
}

Task<> releaseOrphanedTask() {
  const std::optional<int> token = ReconnectHold::ownerToken;
  if (!token) co_return;
  const bool connected = co_await MyVPN::_awaitConnectedForHold();
  if (!stillOrphaned(*token)) co_return;
  co_await ReconnectHold::release(*token);
  if (connected) ReconnectHold::unconfirmedHolds = 0;
}

Task<MyVPN::HoldOutcome> holdOutcomeTask(time::Duration span, std::function<bool()> stillOwned) {
  const time::MonoTime end = ReconnectHold::now() + span;
  while (true) {
    if (stillOwned && !stillOwned()) co_return MyVPN::HoldOutcome::connecting;
    const ConnectionStatus status = co_await holdStatus();
    if (status == ConnectionStatus::connected) co_return MyVPN::HoldOutcome::connected;
    if (status == ConnectionStatus::disconnected) co_return MyVPN::HoldOutcome::failed;
    if (ReconnectHold::now() >= end) co_return MyVPN::HoldOutcome::connecting;
    co_await async::delay(MyVPN::kHoldPoll);
  }
}

Task<> confirmSeriesEndTask() {
  if (ReconnectHold::unconfirmedHolds == 0) co_return;
  const MyVPN::HoldOutcome outcome = co_await MyVPN::_awaitHoldOutcome(MyVPN::holdConfirmWatch);
  if (outcome == MyVPN::HoldOutcome::connected) ReconnectHold::unconfirmedHolds = 0;
}

}  // namespace

Future<SwitchHold> MyVPN::holdForSwitch(ActiveServicePtr service, VPNProtocolType kind, SwitchHoldOptions options) {
  return holdForSwitchTask(std::move(service), kind, options).future();
}

Future<SwitchHold> MyVPN::holdForCheck(ActiveServicePtr service, VPNProtocolType kind) {
  return holdForSwitch(std::move(service), kind, {.preEnrolled = true, .userInitiated = false});
}

Future<ReconnectHoldPlan> MyVPN::_reconnectHoldPlan(ActiveServicePtr service, std::optional<VPNProtocolType> kind,
                                                    bool excludeSelf) {
  return planTask(std::move(service), kind, excludeSelf).future();
}

std::string MyVPN::holdEngineFor(std::optional<VPNProtocolType> kind) {
  if (!kind) return "draxo";
  if (VPNProtocolFactory::isXrayEngineProtocol(*kind)) return "xray";
  switch (*kind) {
    case VPNProtocolType::korvel:
    case VPNProtocolType::wireguard:
      return "wireguard";
    case VPNProtocolType::hysteria:
      return "hysteria";
    case VPNProtocolType::openvpn:
      return "openvpn";
    default:
      return "draxo";
  }
}

Future<void> MyVPN::_finishSwitchHold(SwitchHold hold, bool stillCurrent) {
  return finishTask(std::move(hold), stillCurrent).future();
}

Future<void> MyVPN::_watchOrphanedHold(int token, VpnDriver endedDriver) {
  (void)endedDriver;  // the ended operation's driver does not change what the watch waits for
  return watchOrphanedTask(token).future();
}

Future<void> MyVPN::_settleHold(int token, bool waitForConnect) { return settleTask(token, waitForConnect).future(); }

Future<bool> MyVPN::_awaitConnectedForHold() { return awaitConnectedTask().future(); }

Future<void> MyVPN::endCheckHold(SwitchHold hold) { return endCheckTask(std::move(hold)).future(); }

Future<void> MyVPN::_releaseOrphanedHold() { return releaseOrphanedTask().future(); }

Future<MyVPN::HoldOutcome> MyVPN::_awaitHoldOutcome(time::Duration span, std::function<bool()> stillOwned) {
  return holdOutcomeTask(span, std::move(stillOwned)).future();
}

Future<void> MyVPN::_confirmSeriesEnd() { return confirmSeriesEndTask().future(); }

}  // namespace korvel::app
