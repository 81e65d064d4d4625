// The protocol-1 pool's side of flow re-homing: the registry of re-homing flows, the move
// of a stalled carrier's flows, the choice of their new carrier and the bound on moves in
// flight.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include <algorithm>

namespace korvel::core::pools {

void p1Pool::registerFlow(const std::shared_ptr<rehomingConn::core>& flow) {
  std::lock_guard lock(_flowMu);
  // Entries of flows gone without a close go on the way.
  std::erase_if(_flows, [](const auto& weak) { return weak.expired(); });
  _flows.push_back(flow);
}

void p1Pool::unregisterFlow(const void* flow) {
  std::lock_guard lock(_flowMu);
  std::erase_if(_flows, [flow](const auto& weak) {
    auto live = weak.lock();
    return !live || live.get() == flow;
  });
}

std::size_t p1Pool::rehomingFlows() const {
  std::lock_guard lock(_flowMu);
  return static_cast<std::size_t>(
      std::count_if(_flows.begin(), _flows.end(), [](const auto& weak) { return !weak.expired(); }));
}

void p1Pool::rehomeFrom(const draxo::SessionPtr& session, time::MonoTime now) {
  if (_noRehome.load() || !session) return;
  std::vector<std::shared_ptr<rehomingConn::core>> moving;
  {
    std::lock_guard lock(_flowMu);
    for (const auto& weak : _flows) {
      auto flow = weak.lock();
      if (flow && flow->currentMux() == session) moving.push_back(std::move(flow));
    }
  }
  for (const auto& flow : moving) flow->rehome(now);
}

draxo::SessionPtr p1Pool::pickHealthyExcept(const draxo::SessionPtr& avoid) {
  for (const auto& state : pick(true)) {
    if (state->m != avoid && !state->flag.load()) return state->m;
  }
  return nullptr;
}

bool p1Pool::takeRehomeToken() {
  int free = _rehomeTokens.load();
  while (free > 0) {
    if (_rehomeTokens.compare_exchange_weak(free, free - 1)) return true;
  }
  return false;
}

void p1Pool::giveRehomeToken() { _rehomeTokens.fetch_add(1); }

}  // namespace korvel::core::pools
