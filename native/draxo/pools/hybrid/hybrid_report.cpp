// What the hybrid pool reports: its carrier count, the status line, whether an engine can
// take flows, and the counters the per-network policy session reads.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include <cstdio>

namespace korvel::core::pools {

std::size_t hybridPool::Count() const {
  std::size_t count = 0;
  for (const auto& engine : snapshot())
    if (engine) count += engine->Count();
  return count;
}

std::string hybridPool::Status() const {
  const Engines engines = snapshot();
  const auto countOf = [](const std::shared_ptr<CarrierPool>& engine) {
    return engine ? static_cast<unsigned long long>(engine->Count()) : 0ULL;
  };
  char line[200];
  std::snprintf(line, sizeof line, "DRAXO/1+2 d1_muxes=%llu d2_carriers=%llu d1_opens=%llu d2_opens=%llu fallback=%llu",
                countOf(engines[hybridD1]), countOf(engines[hybridD2]),
                static_cast<unsigned long long>(_opens[hybridD1].load()),
                static_cast<unsigned long long>(_opens[hybridD2].load()),
                static_cast<unsigned long long>(_fallbacks.load()));
  std::string status = line;
  if (_d1Dormant.load()) status += " d1_dormant=1";
  return status;
}

bool hybridAvailable(const std::shared_ptr<CarrierPool>& carrier) {
  if (!carrier || carrier->Done().isDone()) return false;
  if (const auto* counter = dynamic_cast<const ReadyCounter*>(carrier.get())) return counter->Ready() > 0;
  return carrier->Count() > 0;
}

void hybridPool::learn(std::shared_ptr<policySession> session) {
  if (!session) return;
  // The session may outlive the pool: it reads the live counters while the pool exists
  // (a weak reference, no cycle through the pool's own session) and their final values
  // after; the slow-path tracker's evidence stays readable either way.
  std::weak_ptr<hybridPool> weak = weak_from_this();
  std::shared_ptr<finalCounters> last = _final;
  std::shared_ptr<hybridSlowPath> path = _path;
  time::Clock* clock = &_rt.clock();
  policyCounters counters;
  counters.fallbacks = [weak, last] {
    auto pool = weak.lock();
    return pool ? pool->fallbacks() : last->fallbacks.load();
  };
  counters.delivered = [weak, last] {
    auto pool = weak.lock();
    return pool ? pool->delivered() : last->delivered.load();
  };
  counters.fastNow = [path, clock] { return path->provenFast(clock->now()); };
  session->bind(std::move(counters));
  std::lock_guard lock(_sessionMu);
  _session = std::move(session);
}

std::shared_ptr<policySession> hybridPool::session() const {
  std::lock_guard lock(_sessionMu);
  return _session;
}

}  // namespace korvel::core::pools
