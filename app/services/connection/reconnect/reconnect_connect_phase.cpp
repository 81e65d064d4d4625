// The replacement's side of a reconnect: the hold plan that covers the gap between the two
// tunnels, and the connect phase that brings the replacement up (re-arming the hold before
// each further try and reading the services again between tries).

#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/reconnect/reconnect_call.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app::reconnect {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

// The first listed service with the replacement id that could connect now, or none; its
// configuration is left to the connect.
ActiveServicePtr connectableListed(const ActiveServiceList& list, const std::string& id) {
  for (const ActiveServicePtr& service : list) {
    if (!service || service->id() != id) continue;
    if (!service->operation() && !service->provisioning() && VPNProtocolFactory::hasAnyConfiguredProtocol(*service)) {
      return service;
    }
  }
  return nullptr;
}

}  // namespace

Task<bool> makeHoldPlan(CallPtr call) {
  bool enrolled = true;
  if (call->kind == VPNProtocolType::korvelDraxo) {
    const Future<bool> enrolling = DraxoVPNProtocol::preEnroll(call->replacementId);
    enrolled = co_await enrolling;
    if (!call->isCurrent()) co_return false;
  }
  const bool excludeSelf =
      MyVPN::connectNeedsApiInWindow(*call->usable, *call->kind, enrolled, call->options.userInitiated);
  const Future<ReconnectHoldPlan> planning = MyVPN::_reconnectHoldPlan(call->usable, call->kind, excludeSelf);
  call->plan = co_await planning;
  co_return call->isCurrent();
}

Task<bool> connectPhase(CallPtr call) {
  const int tries = std::max(1, call->options.maxAttempts);
  for (int attemptNo = 1; attemptNo <= tries; ++attemptNo) {
    if (call->usable) {
      if (!call->isCurrent()) co_return false;
      if (attemptNo > 1 && call->holdToken) {
        const ReconnectHoldPlan& p = call->plan;
        const Future<bool> rearming = ReconnectHold::rearm(*call->holdToken, p);
        // A refused re-arm dropped the hold: it is no longer this call's to settle or orphan.
        if (!co_await rearming) call->holdToken.reset();
        if (!call->isCurrent()) co_return false;
      }
      const ActiveServicePtr service = call->usable;
      const std::optional<VPNProtocolType> kind = call->kind;
      const std::optional<std::string> mode = DraxoCanary::connectionModeFor(call->replacementId);
      const VPNConfigurationApplyAttemptPtr attempt = call->attempt;
      const bool userInitiated = call->options.userInitiated;
      const Future<bool> connecting = call->own([service, kind, mode, attempt, userInitiated] {
        return MyVPN::connectService(service, kind, mode, userInitiated, attempt);
      });
      // The connect took its revision when it was called: the call stays current behind it.
      call->expected = MyVPN::state().intentRevision;
      const bool up = co_await connecting;
      if (!call->isCurrent()) co_return false;
      if (up) co_return true;
    }
    if (attemptNo == tries) break;
    const Future<void> pause = async::delay(call->options.retryDelay);
    co_await pause;
    if (!call->isCurrent()) co_return false;
    const Future<DataOrFailure<ActiveServiceList>> fetched = call->fetchServices();
    const DataOrFailure<ActiveServiceList> list = co_await fetched;
    if (!call->isCurrent()) co_return false;
    if (list.isSuccess() && list.data()) call->usable = connectableListed(*list.data(), call->replacementId);
  }
  co_return false;
}

}  // namespace korvel::app::reconnect
