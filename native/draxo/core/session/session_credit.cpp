#include <algorithm>
#include <limits>
#include <utility>

#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

constexpr std::uint64_t kMaxCounter = std::numeric_limits<std::uint64_t>::max();

Frame grantFrame(Type type, std::uint64_t flowId, std::uint64_t limit) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(counterPayload(limit))};
}

// The charge of a frame that counts against credit: Data and Datagram only.
std::uint64_t chargeOf(const Frame& frame) {
  if (frame.Type != Type::Data && frame.Type != Type::Datagram) return 0;
  return frame.Payload.size() + HeaderSize;
}

}  // namespace

// The flow's reader consumed (or the session dropped) n received bytes: grant them back,
// the session window once a quarter of it is consumed, the flow window likewise. The
// windows may grow first (tuneLocked), so that the grants already carry it.
void Session::releaseLocked(Flow& flow, std::uint64_t n) {
  released += n;
  consumed += n;
  flow.released += n;
  flow.consumed += n;
  const time::MonoTime now = rt.now();
  tuneLocked(flow, now);
  if (guard) {
    flushGuardedCreditLocked(false);
  } else if (released >= sessionWindowLocked() / 4) {
    if (!grantSessionLocked()) return;
  }
  if (flow.terminal || flow.released < flow.window / 4) return;
  (void)grantFlowLocked(flow, now);
}

std::uint64_t Session::sessionWindowLocked() const {
  return std::min<std::uint64_t>(limits.ConnectionWindow, sessionBase + sessionGrown);
}

bool Session::grantSessionLocked() {
  const std::uint64_t window = sessionWindowLocked();
  if (consumed > kMaxCounter - window) {
    tasks.cancel();
    return false;
  }
  released = 0;
  if (consumed + window <= recvLimit) return true;
  recvLimit = consumed + window;
  controlLocked(grantFrame(Type::ConnectionCredit, 0, recvLimit));
  return true;
}

bool Session::grantFlowLocked(Flow& flow, time::MonoTime now) {
  if (flow.consumed > kMaxCounter - flow.window) {
    tasks.cancel();
    return false;
  }
  flow.released = 0;
  flow.creditAt = now;
  if (flow.consumed + flow.window <= flow.recvLimit) return true;
  flow.recvLimit = flow.consumed + flow.window;
  controlLocked(grantFrame(Type::FlowCredit, flow.id, flow.recvLimit));
  return true;
}

// Under a guard the node's window is measured from what this side consumed, and its size
// is what the guard allows now.
void Session::flushGuardedCreditLocked(bool maintenance) {
  const std::uint64_t window = guard->muxWindow(*this, sessionWindowLocked(), !flows.empty());
  if (consumed > kMaxCounter - window) {
    tasks.cancel();
    return;
  }
  if (recvLimit >= consumed + window) return;
  const std::uint64_t outstanding = recvLimit - std::min(consumed, recvLimit);
  if (!maintenance && released < window / 4 && outstanding >= window / 2) return;
  recvLimit = consumed + window;
  released = 0;
  controlLocked(grantFrame(Type::ConnectionCredit, 0, recvLimit));
}

void Session::discardLocked(Flow& flow) {
  if (flow.readPending != 0) {
    const std::uint64_t pending = flow.readPending;
    flow.readPending = 0;
    releaseLocked(flow, pending);
  }
  std::deque<chunk> dropped;
  dropped.swap(flow.queue);
  flow.queuedBytes = 0;
  for (const chunk& c : dropped) releaseLocked(flow, c.charge);
}

void Session::remove(const std::shared_ptr<Flow>& flow) {
  std::shared_ptr<Flow> removed;
  {
    std::lock_guard lock(mu);
    auto found = flows.find(flow->id);
    if (found == flows.end() || found->second != flow) return;
    discardLocked(*flow);
    if (flow->resetSent) --resetFlows;
    removed = std::move(found->second);
    flows.erase(found);
    creditDue.erase(flow->id);
    flow->cancel();
    flow->changed.notify();
  }
}

void Session::unreserve(const Frame& frame) {
  std::lock_guard lock(mu);
  unreserveLocked(frame);
}

void Session::unreserveLocked(const Frame& frame) {
  const std::uint64_t charge = chargeOf(frame);
  if (charge == 0) return;
  sent -= std::min(sent, charge);
  auto found = flows.find(frame.FlowID);
  if (found != flows.end()) {
    found->second->sent -= std::min(found->second->sent, charge);
    found->second->changed.notify();
  }
  signalSharedLocked();
}

}  // namespace korvel::core::draxo
