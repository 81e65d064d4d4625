// The held connect of the assistant: the running tunnel is replaced by the service's as one
// guarded switch. The stop and the connect run inside a switch hold, so the firewall keeps
// traffic back instead of letting it out while no tunnel runs, and both take their intent
// revisions under the caller's apply attempt, so that one cancel of the attempt supersedes
// either of them at any moment.

#include <exception>
#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/tunnel/vpn_route_check.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr time::Duration kStopWait = std::chrono::seconds(15);
constexpr const char* kRoutesMissing = "vpn_routes_missing";

// What the steps of one held connect share.
struct HeldConnect {
  ActiveServicePtr service;
  VPNConfigurationApplyAttemptPtr apply;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  std::optional<SwitchHold> hold;

  bool current() const { return apply->isCurrent(); }
  std::function<bool()> currencyTest() const {
    return [apply = apply] { return apply->isCurrent(); };
  }
};

void fail(std::string detail) { MyVPN::state().lastConnectResult = ConnectResult{ConnectResultReason::unknown, std::move(detail)}; }

// Stops the running tunnel for the switch; the stop's revision becomes the attempt's own.
Task<bool> stopTunnel(HeldConnect* h) {
  const int before = MyVPN::state().intentRevision;
  Future<bool> stopping = MyVPN::disconnect({.source = DisconnectSource::switching, .nextKind = h->kind});
  const int after = MyVPN::state().intentRevision;
  if (after == before + 1) {
    try {
      h->apply->_adoptOwnIntent(before, after);
    } catch (const async::StateError&) {
      co_return false;  // the stop goes on; the switch is no longer this attempt's
    }
  }
  const bool stopped = co_await stopping;
  if (!h->current()) co_return false;
  if (stopped) co_return true;
  const Future<bool> settled = MyVPN::waitUntilDisconnected(kStopWait, h->currencyTest());
  co_return co_await settled;
}

Future<bool> start(ActiveServicePtr service, VPNProtocolType kind, VPNConfigurationApplyAttemptPtr apply) {
  return MyVPN::connectService(std::move(service), kind, std::nullopt, true, std::move(apply));
}

// Connects inside the hold when there is one, then checks that the routes lead into it.
Task<bool> attempt(HeldConnect* h) {
  bool up = false;
  if (h->hold) {
    const Future<bool> connecting =
        h->hold->run([service = h->service, kind = h->kind, apply = h->apply] { return start(service, kind, apply); });
    up = co_await connecting;
  } else {
    const Future<bool> connecting = start(h->service, h->kind, h->apply);
    up = co_await connecting;
  }
  if (!up || !h->current()) co_return false;
  const bool enforced = VpnRouteCheck::enforcesEngine(MyVPN::holdEngineFor(h->kind));
  const Future<VpnRouteVerdict> checking = VpnRouteCheck::untilRouted(enforced, h->currencyTest());
  const VpnRouteVerdict verdict = co_await checking;
  MyVPN::trace("connectServiceHeld: " + h->service->id() + "/" + std::string(vpnProtocolTypeName(h->kind)) +
               " routes: " + std::string(vpnRouteVerdictName(verdict)));
  if (vpnRoutesMissing(verdict)) {
    fail(kRoutesMissing);
    co_return false;
  }
  co_return true;
}

Task<bool> finishHold(HeldConnect* h, bool answer) {
  if (h->hold) co_await h->hold->finish(h->current());
  co_return answer;
}

// Steps 7 to 11, from the configuration download on; the caller finishes the hold.
Task<bool> switchTask(HeldConnect* h, bool stopNeeded) {
  if (h->service->configurationSummary()) {
    const Future<DataOrFailure<ActiveServicePtr>> loading =
        MyVPN::loadServiceConfiguration(h->service, h->kind, h->apply->accountScope, h->currencyTest());
    const DataOrFailure<ActiveServicePtr> loaded = co_await loading;
    if (!h->current()) co_return false;
    if (loaded.message() || !loaded.data() || !*loaded.data()) {
      fail(loaded.message().value_or(MyVPN::kDownloadUnavailable));
      co_return false;
    }
    h->service = *loaded.data();
  }
  if (stopNeeded) {
    const Future<SwitchHold> holding = MyVPN::holdForSwitch(h->service, h->kind, {.userInitiated = true});
    h->hold = co_await holding;
    if (!h->current()) co_return false;
    const bool stopped = co_await stopTunnel(h);
    if (!stopped) {
      if (h->current()) fail(MyVPN::kPreviousTunnelDidNotStop);
      co_return false;
    }
  }
  if (!h->current()) co_return false;
  co_return co_await attempt(h);
}

Task<bool> connectServiceHeldTask(ActiveServicePtr service, VPNConfigurationApplyAttemptPtr apply) {
  if (!service || !apply || !apply->isCurrent()) co_return false;
  ConnectionState& state = MyVPN::state();
  const VPNProtocolType selected = state._selectedProtocol;
  std::optional<VPNProtocolType> kind;
  if (MyVPN::corporateConnectUsesDraxo(*service, selected) || service->splitTunneling()) {
    kind = VPNProtocolType::korvelDraxo;
  } else {
    kind = VPNProtocolFactory::resolvePreferredProtocol(*service, selected);
  }
  if (!kind) {
    // The connect records why the service cannot connect.
    const Future<bool> connecting = MyVPN::connectService(service, std::nullopt, std::nullopt, true, apply);
    co_return co_await connecting;
  }

  HeldConnect h{.service = service, .apply = apply, .kind = *kind, .hold = std::nullopt};
  const Future<ConnectionStatus> probing = MyVPN::status(
      {.isCurrent = [apply]() -> std::optional<bool> { return apply->isCurrent(); }, .preserveUnknown = true});
  const ConnectionStatus status = co_await probing;
  if (!h.current()) co_return false;
  const bool stopNeeded = status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
  if (status == ConnectionStatus::connected && state.activeServiceId == service->id() &&
      *kind == state._selectedProtocol && !state.splitTunnelActive) {
    MyVPN::trace("connectServiceHeld: " + service->id() + " is already connected");
    co_return true;
  }

  // The hold is finished on every way out once taken, errors included.
  std::exception_ptr failure;
  bool answer = false;
  try {
    answer = co_await switchTask(&h, stopNeeded);
  } catch (...) {
    failure = std::current_exception();
  }
  answer = co_await finishHold(&h, answer);
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

}  // namespace

Future<bool> MyVPN::connectServiceHeld(ActiveServicePtr service, VPNConfigurationApplyAttemptPtr configurationApply) {
  return connectServiceHeldTask(std::move(service), std::move(configurationApply)).future();
}

}  // namespace korvel::app
