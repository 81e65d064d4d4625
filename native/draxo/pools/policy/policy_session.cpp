/*
 * Collects flows that open close together into a group and scores the group once, 12 seconds after
 * it began. join opens or extends the current group and sets its timer, add attaches flows to it,
 * and score turns what was delivered into a figure for the policy. The session's lock guards the
 * groups and the bound counters; flows are read and the policy is called after it is released. The
 * fallbacks and delivered counters are called under that lock, so they must not call back into the
 * session.
 */
#include "native/draxo/pools/policy/policy_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "lib/runtime/runtime.h"
#include "lib/runtime/wake_service.h"
#include "native/draxo/pools/policy/hybrid_mode.h"

namespace korvel::core::pools {
namespace {

// The p90 of the short flows' waits for their first byte: a flow without one counts once it
// has waited 1.5 s, with the time it has waited; younger flows without one are left out.
time::Duration shortP90(const std::vector<std::shared_ptr<policyFlow>>& shorts, time::MonoTime now) {
  std::vector<time::Duration> waits;
  for (const auto& flow : shorts) {
    const time::Duration first = flow->firstByte();
    if (first > time::Duration::zero()) {
      waits.push_back(first);
    } else if (now - flow->opened() >= policyShortLogOnly) {
      waits.push_back(now - flow->opened());
    }
  }
  if (waits.empty()) return time::Duration::zero();
  std::sort(waits.begin(), waits.end());
  // Nearest rank, rounded up in integers: 10 waits give (90 + 9) / 10 - 1 = 8, the ninth smallest,
  // and a single wait gives index 0.
  const std::size_t k = waits.size();
  return waits[(9 * k + 9) / 10 - 1];
}

}  // namespace

policyScheduler runtimeScheduler(runtime::Runtime& rt) {
  // The wake service, not the runtime: it outlives a closed runtime harmlessly.
  std::shared_ptr<runtime::detail::WakeService> wakes = rt.wakeService();
  return [wakes](time::Duration delay, std::function<void()> fn) {
    wakes->scheduleAt(wakes->now() + delay, std::move(fn));
  };
}

policySession::policySession(hybridPolicy& policy, std::string key, int mode, bool probe, time::Clock& clock,
                             policyScheduler after)
    : _policy(policy), _key(std::move(key)), _mode(mode), _probe(probe), _clock(clock), _after(std::move(after)) {}

std::shared_ptr<policySession> policySession::make(hybridPolicy& policy, std::string key, int mode, bool probe,
                                                   time::Clock& clock, policyScheduler after) {
  // The session must be owned by a shared_ptr, because join takes a weak reference to it for the
  // timer.
  return std::shared_ptr<policySession>(new policySession(policy, std::move(key), mode, probe, clock, std::move(after)));
}

void policySession::bind(policyCounters bound) {
  std::lock_guard lock(mu);
  counters = std::move(bound);
}

std::shared_ptr<policyGroup> policySession::join(time::MonoTime now) {
  std::shared_ptr<policyGroup> started;
  std::shared_ptr<policyGroup> group;
  {
    std::lock_guard lock(mu);
    // The gap runs from the latest join, not from the group's start: flows at 0, 80 and 160 ms
    // form one group.
    if (!cur || cur->done || now - cur->last > policyGroupGap) {
      started = std::make_shared<policyGroup>();
      started->start = now;
      // These readings are the baseline that score later subtracts or compares, so they are taken
      // before any flow is added.
      if (counters.fallbacks) started->fallbacks = counters.fallbacks();
      if (counters.delivered) started->rx0 = counters.delivered();
      cur = started;
    }
    cur->last = now;
    ++cur->size;
    group = cur;
  }
  // Scheduling happens outside the lock, because a scheduler that ran the callback at once would
  // have score lock the same mutex again.
  if (started && _after) {
    // The timer keeps neither the session nor the tunnel alive.
    std::weak_ptr<policySession> self = weak_from_this();
    _after(policyHorizon, [self, started] {
      if (auto session = self.lock()) session->score(started);
    });
  }
  return group;
}

void policySession::add(std::shared_ptr<policyGroup> group, std::shared_ptr<policyFlow> flow, bool bulk) {
  if (!flow) return;
  std::lock_guard lock(mu);
  // A caller without a group gets the current one. Once a group is scored, late flows are dropped.
  if (!group) group = cur;
  if (!group || group->done) return;
  (bulk ? group->flows : group->shorts).push_back(std::move(flow));
}

void policySession::score(const std::shared_ptr<policyGroup>& group) {
  std::vector<std::shared_ptr<policyFlow>> flows;
  std::vector<std::shared_ptr<policyFlow>> shorts;
  policyCounters read;
  bool fellBack = false;
  int size = 0;
  std::uint64_t rx0 = 0;
  {
    std::lock_guard lock(mu);
    if (group->done) return;
    // Marking the group done makes a second call return early and makes the next join start a new
    // group.
    group->done = true;
    // Swapping takes the flows out of the group, so they can be read without the lock and are
    // released when this call ends.
    flows.swap(group->flows);
    shorts.swap(group->shorts);
    read = counters;
    fellBack = read.fallbacks && read.fallbacks() != group->fallbacks;
    size = group->size;
    rx0 = group->rx0;
  }
  // The fast mark concerns the path and not this group, so it is noted even when the group is
  // discarded below.
  if (read.fastNow && read.fastNow()) _policy.markFast(_key);
  // A fallback since the group began means its bytes may not speak for the mode alone, so nothing
  // is recorded.
  if (fellBack) return;
  const int n = static_cast<int>(flows.size());
  int open = 0;
  int zero = 0;
  std::uint64_t bytes = 0;
  for (const auto& flow : flows) {
    if (!flow->closed()) ++open;
    const std::uint64_t rx = flow->rx();
    if (rx == 0) ++zero;
    bytes += rx;
  }
  if (read.delivered) {
    const std::uint64_t now = read.delivered();
    // The pool's counter replaces the sum over the flows. If it has gone back, the result is 0, as
    // an unsigned subtraction would wrap to a huge value.
    bytes = now >= rx0 ? now - rx0 : 0;
  }
  // Besides dropping groups that moved under 1 MiB or have no open bulk flow left, this keeps n
  // from being 0 in the division below.
  if (n == 0 || open == 0 || bytes < policyMinBytes) return;
  const auto p90 = std::chrono::duration_cast<std::chrono::milliseconds>(shortP90(shorts, _clock.now()));
  char detail[256];
  std::snprintf(detail, sizeof detail, "size=%d flows=%d zero=%d bytes=%llu short_p90_ms=%lld probe=%s", size, n, zero,
                static_cast<unsigned long long>(bytes), static_cast<long long>(p90.count()), _probe ? "true" : "false");
  const double x = 1.0 - static_cast<double>(zero) / n;
  // Megabits per second over the 12 second horizon, cut by the square of the share of flows that
  // received data. With 30,000,000 bytes and one of four flows at zero, 20 * 0.75 * 0.75 = 11.25.
  const double score = 8.0 * static_cast<double>(bytes) / 1000000.0 / 12.0 * x * x;
  // The class follows the number of joins, not of bulk flows: 3 joins are small, 4 are large.
  _policy.record(_key, size > policySmallGroup ? policyLarge : policySmall, _mode, detail, score);
}

std::string policySession::JournalFields() const {
  char fields[128];
  // Counting samples takes the policy's lock and may read the network's file, so building this
  // line is not free.
  std::snprintf(fields, sizeof fields, "net=%s policy=%s learn_n=%d", _key.substr(0, 8).c_str(),
                std::string(hybridModeName(_mode)).c_str(), _policy.samples(_key));
  return fields;
}

}  // namespace korvel::core::pools
