// The reordering budget: before a bulk stream's chunk is striped or spilled onto a carrier
// other than the best, the extra delay of that path must stay within what the receiver's
// reordering buffer absorbs at the speed of the fastest path. Also the timings of loss
// detection on one carrier.
#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr time::Duration unknownRTT = 100ms;  // taken for srtt while a carrier has no sample
constexpr time::Duration silenceSlack = 5ms;
// The longest spread the budget can mean (a nearly idle fastest path), so the conversion
// to a duration stays in range.
constexpr double maxSpreadSeconds = 3600;

}  // namespace

time::Duration carrier::pto() const {
  const time::Duration rtt = srtt > time::Duration::zero() ? srtt : unknownRTT;
  return std::max(2 * rtt + 10ms, recoveryMinDelay);
}

time::Duration carrier::reoWnd() const { return std::max({2 * rttvar, minrtt / 4, time::Duration(5ms)}); }

bool Session::silentOwing(const carrierRef& c, time::MonoTime now) {
  if (!c->owes() || c->srtt <= time::Duration::zero()) return false;
  const time::MonoTime since = std::max({c->lastRecvAt(), c->oweSince, c->lastProgress});
  return now - since > c->srtt + 2 * c->rttvar + silenceSlack;
}

bool Session::reorderOK(const streamRef& st, const carrierRef& c, time::MonoTime now) {
  if (st->ctrl || !st->bulk.load(std::memory_order_relaxed) || !c || cfg.NoReorderBudget) return true;

  bool any = false;
  time::Duration best{};
  double fast = 0;
  for (const auto& k : carriers) {
    if (unusable(k, now)) continue;
    const time::Duration sc = k->score(now, cfg.ProbeInterval);
    if (!any || sc < best) best = sc;
    fast = std::max(fast, k->rateBps);
    any = true;
  }
  if (!any || fast <= 0) return true;

  st->reorderChecks += 1;
  const std::int64_t budget = std::min<std::int64_t>(lim.StreamWindow / 4, maxReorderBudget);
  const double seconds = std::min(static_cast<double>(budget) / fast, maxSpreadSeconds);
  auto spread = std::chrono::duration_cast<time::Duration>(std::chrono::duration<double>(seconds));
  if (st->reorderTight) spread /= 2;

  if ((st->reorderTight && silentOwing(c, now)) || c->score(now, cfg.ProbeInterval) - best > spread) {
    st->stats.reorderAvoided += 1;
    return false;
  }
  return true;
}

}  // namespace korvel::core::draxo2
