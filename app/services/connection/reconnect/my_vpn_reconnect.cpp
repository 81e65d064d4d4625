// MyVPN::reconnectIfActive: replaces the running tunnel of a service by a fresh one from its
// current configuration, or applies the server change to a connected Draxo tunnel in place.
// The phases live beside this file (the call's state, the search, stopOriginal, the hold
// plan and the connect phase); here they run in order, and the clean-up runs on every way
// out once a lease was taken, answers and exceptions alike.

#include <exception>

#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/reconnect/reconnect_call.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using reconnect::CallPtr;
using reconnect::ReconnectCall;
using reconnect::SearchOutcome;

namespace {

bool live(ConnectionStatus s) {
  return s == ConnectionStatus::connected || s == ConnectionStatus::connecting ||
         s == ConnectionStatus::disconnecting;
}

// The service is the one whose tunnel runs (or, for a caller whose tunnel ran before its
// change, no service is active now).
bool stillTheActiveService(const ReconnectCall& call) {
  const std::optional<std::string>& active = MyVPN::state().activeServiceId;
  return active == call.serviceId || (call.options.wasActiveBeforeSave && !active);
}

// Steps 4 to 15 of a reconnect; `connected` is set on the exit where a connect answered true.
Task<bool> reconnectBody(CallPtr call, std::shared_ptr<bool> connected) {
  const std::function<bool()> test = call->currentTest();
  if (!call->capture) {
    const Future<void> dropped = DraxoProfileCache::invalidate(call->serviceId, test);
    co_await dropped;
    if (!call->isCurrent()) co_return false;
  }
  if (call->replacementId != call->serviceId) {
    const Future<void> dropped = DraxoProfileCache::invalidate(call->replacementId, test);
    co_await dropped;
  }
  if (!call->isCurrent() || MyVPN::state().splitTunnelActive) co_return false;
  if (!stillTheActiveService(*call)) {
    MyVPN::trace("reconnect of " + call->serviceId + ": not the running service, nothing to do");
    co_return false;
  }

  const Future<ConnectionStatus> probing = MyVPN::status({.isCurrent = [test]() -> std::optional<bool> { return test(); },
                                                          .preserveUnknown = true});
  const ConnectionStatus status = co_await probing;
  if (!call->isCurrent()) co_return false;
  const bool oldLive = live(status);
  if (!oldLive && !call->options.wasActiveBeforeSave) co_return false;

  // In place: a connected Draxo tunnel of the same service may take the change as it runs.
  if (!call->options.forceReconnect && call->replacementId == call->serviceId &&
      status == ConnectionStatus::connected && my_vpn::isDraxo(MyVPN::state().activeProtocol) && call->capture) {
    const Future<DraxoVPNProtocol::PolicyApplyOutcome> applying =
        DraxoVPNProtocol::applyServerChangeScoped(call->capture);
    const DraxoVPNProtocol::PolicyApplyOutcome outcome = co_await applying;
    if (outcome.applied) {
      if (!call->isCurrent()) co_return false;
      MyVPN::connectionRevision().raise();
      MyVPN::trace("reconnect of " + call->serviceId + ": applied to the live Draxo tunnel");
      co_return true;
    }
    if (!call->isCurrent() || call->options.preserveLiveDraxo || !outcome.allowsFallback()) co_return false;
  }

  const Task<SearchOutcome> searching = reconnect::searchReplacement(call);
  const SearchOutcome found = co_await searching;
  if (found == SearchOutcome::stopped) co_return false;
  if (found == SearchOutcome::notFound) {
    MyVPN::trace("reconnect of " + call->serviceId + ": no usable configuration of " + call->replacementId +
                 ", tunnel left as it is");
    co_return false;
  }
  if (!call->isCurrent() || !stillTheActiveService(*call)) co_return false;

  if (oldLive) {
    const Task<bool> planning = reconnect::makeHoldPlan(call);
    if (!co_await planning) co_return false;
  }

  const Task<bool> stopping = reconnect::stopOriginal(call, oldLive);
  const bool stopped = co_await stopping;
  const bool current = call->isCurrent();
  if (!stopped || !current) {
    if (!call->holdToken || !current) co_return false;
    MyVPN::trace("reconnect of " + call->serviceId + ": stop refused under the hold, connecting the replacement");
  }

  const Task<bool> connecting = reconnect::connectPhase(call);
  if (co_await connecting) {
    *connected = true;
    co_return true;
  }
  if (call->isCurrent()) {
    const VPNProtocolType kind = call->kind.value_or(call->oldDriver ? call->oldDriver->type()
                                                                     : MyVPN::state()._selectedProtocol);
    const Future<bool> restored = MyVPN::restoreOnDemandAfterFailedReconnect(kind, call->replacementId);
    co_await restored;
  }
  co_return false;
}

// The clean-up, in its order.
Task<> cleanUp(CallPtr call, bool connected) {
  if (call->gateToken) {
    const int gate = *call->gateToken;
    call->gateToken.reset();
    ReconnectHold::closeAppGate(gate);
  }
  if (call->holdToken) {
    const int token = *call->holdToken;
    call->holdToken.reset();
    if (call->isCurrent()) {
      const Future<void> settling = MyVPN::_settleHold(token, connected);
      co_await settling;
    } else {
      // A newer owner has the tunnel now: the hold is left to the orphan watch.
      ReconnectHold::orphan(token);
      MyVPN::_watchOrphanedHold(token, call->oldDriver).ignore();
    }
  }
  call->leavePolicyContinuation();
  if (call->releaseLease) call->releaseLease();
  if (call->ownAttempt) call->attempt->finish();
}

Task<bool> reconnectTask(std::string serviceId, ReconnectOptions options) {
  const CallPtr call = ReconnectCall::begin(std::move(serviceId), std::move(options));
  if (!call->isCurrent()) {
    if (call->ownAttempt) call->attempt->finish();
    co_return false;
  }
  call->enterPolicyContinuation();
  call->releaseLease = call->attempt->_lease();

  auto connected = std::make_shared<bool>(false);
  bool answer = false;
  std::exception_ptr failure;
  try {
    const Task<bool> body = reconnectBody(call, connected);
    answer = co_await body;
  } catch (...) {
    failure = std::current_exception();
  }
  const Task<> cleaning = cleanUp(call, *connected);
  co_await cleaning;
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

}  // namespace

Future<bool> MyVPN::reconnectIfActive(std::string serviceId, ReconnectOptions options) {
  return reconnectTask(std::move(serviceId), std::move(options)).future();
}

Future<bool> MyVPN::restoreOnDemandAfterFailedReconnect(VPNProtocolType kind, std::string serviceId) {
  // The kill switch keeps no on-demand rule on this platform: nothing to restore.
  (void)kind;
  (void)serviceId;
  return async::makeReadyFuture(false);
}

}  // namespace korvel::app
