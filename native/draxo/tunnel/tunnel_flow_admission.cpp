// Admission of new flows: the memory total, the flow slots (and the idlest UDP flow giving
// its slot up), and what a failed dial counts.
#include "native/draxo/tunnel/tunnel.h"

#include "native/draxo/stages/dials/dial_failure_reason.h"

#include "lib/netstack/stack/stack.h"

namespace korvel::core::tunnel {

bool Tunnel::memoryExhausted() const {
  const auto limits = _stack->memory().limits();
  if (limits.total == 0) return false;
  const auto used = _stack->memory().used();
  return used >= limits.total || limits.total - used < _settings.flowAdmissionRoom;
}

bool Tunnel::admitFlow() {
  return _slots.tryReserveOrTakeOver(_ctx, [this] { return _udpFlows.takeOverIdlest(); });
}

asio::awaitable<bool> Tunnel::reserveResourceWithin(bool wait, std::uint64_t bytes, time::Duration bound) {
  (void)bytes;  // slots only: the stack's own accounts bound the bytes
  auto [token, cancel] = _ctx.withTimeout(_rt, bound);
  auto reserving = _slots.reserveSlot(token, wait);
  const bool held = co_await std::move(reserving);
  cancel();
  co_return held;
}

void Tunnel::releaseResource() { _slots.release(); }

bool Tunnel::reserveDatagramResource() { return admitFlow(); }

void Tunnel::releaseDatagramResource() { _slots.release(); }

void Tunnel::recordDialFailure(bool udp, const runtime::Error& error, const netstack::TransportEndpointId& id) {
  _dialFailures.recordDialFailure(udp, error);
  // A dial that timed out or found no route says something about the family's egress; a
  // refusal by policy or by the destination does not.
  const stages::DialFailureReason reason = stages::dialFailureReason(error);
  if (reason == stages::DialFailureReason::Timeout || reason == stages::DialFailureReason::Unreachable) {
    observeFlowEgress(id.isV6(), false, id);
  }
}

void Tunnel::noteFlowOpened(time::MonoTime dialStarted) {
  if (auto stages = connectStages()) stages->flowOpened(_rt.now() - dialStarted);
}

}  // namespace korvel::core::tunnel
