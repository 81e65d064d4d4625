// stopOriginal: the reconnect's own stop of the old tunnel, armed behind the reconnect hold
// when asked, and true only when this call stopped exactly that tunnel.

#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/reconnect/reconnect_call.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app::reconnect {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

bool stillTheOldTunnel(const ReconnectCall& call) { return MyVPN::state().activeProtocol == call.oldDriver; }

}  // namespace

Task<bool> stopOriginal(CallPtr call, bool holdTraffic) {
  // 1. Only the tunnel this call found running.
  if (!call->isCurrent() || !call->oldDriver || !stillTheOldTunnel(*call)) co_return false;

  // 2. A Draxo tunnel is stopped only while its policy recovery allows a repair.
  DraxoPolicyRecoveryObservationPtr observation;
  if (call->capture) {
    observation = DraxoVPNProtocol::readPolicyRecovery(call->capture);
    if (!call->isCurrent() || !observation || !observation->allowsAutomaticRepair()) co_return false;
  }

  // 3. The hold goes up right before the stop; a refused arm leaves the app gate.
  if (holdTraffic && !call->holdToken) {
    const Future<std::optional<int>> arming = ReconnectHold::arm(call->plan);
    call->holdToken = co_await arming;
    if (!call->holdToken && !call->gateToken) call->gateToken = ReconnectHold::openAppGate();
    if (!call->isCurrent() || !stillTheOldTunnel(*call)) co_return false;
  }

  // 4. The stop itself, owned while this call is current and the old driver still runs.
  const std::weak_ptr<ReconnectCall> weak = call;
  const int stopRevision = MyVPN::state().intentRevision + 1;
  call->stopRevision = stopRevision;
  const NullableTest owns = [weak, stopRevision]() -> std::optional<bool> {
    const auto self = weak.lock();
    return self && self->ownsStop(stopRevision) && stillTheOldTunnel(*self);
  };
  const NullableTest beforeNativeStop = [weak, observation, stopRevision]() -> std::optional<bool> {
    const auto self = weak.lock();
    return self && self->ownsStop(stopRevision) && (!observation || observation->isCurrent());
  };
  const Future<bool> stop = MyVPN::_beginDisconnect(DisconnectSource::app,
                                                    {.beforeNativeStop = beforeNativeStop,
                                                     .capturedHandler = call->oldDriver,
                                                     .capturedPhysicalStop = call->physicalStop,
                                                     .ownsCompletion = owns,
                                                     .ownsSession = owns});

  // 5. The stop must have taken exactly the next revision for the call to own it.
  if (MyVPN::state().intentRevision != call->expected + 1) co_return false;
  call->attempt->_adoptOwnIntent(call->expected, call->expected + 1);
  call->expected += 1;
  const bool stopped = co_await stop;

  // 6. Stopped by this call, and for Draxo: exactly the captured operation was retired.
  if (!stopped || !call->isCurrent()) co_return false;
  if (!call->capture) co_return true;
  co_return DraxoVPNProtocol::operationEpoch() == call->capture->operationEpoch + 1;
}

}  // namespace korvel::app::reconnect
