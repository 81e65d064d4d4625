// The session side of the receive budget (what its carriers tell of the access link) and
// the access link's queueing delay as the carrier pools read it.
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr time::Duration queueDelayFresh = 2s;  // older queue delays are no measurement

bool fresh(const carrier& c, time::MonoTime now) {
  return c.qdelayAt != time::MonoTime{} && now - c.qdelayAt <= queueDelayFresh;
}

}  // namespace

std::int64_t Session::receiveCreditBudget(time::MonoTime now) {
  if (!cfg.ReceiveBDP || !credit) return dataBudget;
  receivePaths paths;
  for (const auto& c : carriers) {
    if (c->dead || c->held()) continue;
    if (c->minrtt > time::Duration::zero() && (!paths.rtt || c->minrtt < *paths.rtt)) paths.rtt = c->minrtt;
    if (fresh(*c, now) && (!paths.delay || c->qdelay < *paths.delay)) paths.delay = c->qdelay;
  }
  return receiveQueue.budget(now, sessionStats::get(stats.bytesIn), paths, dataBudget,
                             heldData.load(std::memory_order_relaxed));
}

queueDelay Session::AccessQueueDelay() {
  std::lock_guard lock(mu);
  const time::MonoTime t = now();
  queueDelay out;
  bool anyRTT = false;
  for (const auto& c : carriers) {
    if (c->dead || c->held() || c->minrtt <= time::Duration::zero()) continue;
    if (!anyRTT || c->minrtt < out.minRTT) out.minRTT = c->minrtt;
    anyRTT = true;
    if (fresh(*c, t) && (!out.ok || c->qdelay < out.qdelay)) {
      out.qdelay = c->qdelay;
      out.ok = true;
    }
  }
  return out;
}

}  // namespace korvel::core::draxo2
