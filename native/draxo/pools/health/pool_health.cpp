#include "native/draxo/pools/health/pool_health.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/sshcarrier/ports/tracked_carrier_conn.h"

#include <algorithm>
#include <map>
#include <utility>

namespace korvel::core::pools {
namespace {

using std::chrono::milliseconds;

struct view {
  carrierStatePtr state;
  draxo::SessionHealth health;
  bool kernelStalled = false;
  bool overdue = false;
};

std::uint64_t wholeMillis(time::Duration d) {
  const auto ms = std::chrono::duration_cast<milliseconds>(d).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

bool isSet(time::WallTime t) { return t != time::WallTime{}; }

// A pong within `window` of `wallNow`.
bool pongWithin(time::WallTime pong, time::WallTime wallNow, time::Duration window) {
  return isSet(pong) && wallNow - pong < window;
}

void raiseTo(std::atomic<std::uint64_t>& target, std::uint64_t value) {
  std::uint64_t seen = target.load();
  while (value > seen && !target.compare_exchange_weak(seen, value)) {
  }
}

}  // namespace

poolHealth::poolHealth(runtime::Runtime& rt, TCPSampler sampler) : _rt(rt), _sampler(std::move(sampler)) {}

void poolHealth::markPortStalled(const std::shared_ptr<runtime::Conn>& raw) {
  if (raw) ports::markConnPortStalled(*raw, _rt.clock());
}

void poolHealth::enterStall(carrierState& state, time::MonoTime now) {
  std::shared_ptr<runtime::Conn> raw;
  {
    std::lock_guard lock(state.mu);
    if (state.flag.load()) return;
    state.stallStart = now;
    ++state.stalls;
    state.flag = true;
    raw = state.raw;
  }
  _stall.count++;
  markPortStalled(raw);
}

void poolHealth::leaveStall(carrierState& state, time::MonoTime now, bool record) {
  std::lock_guard lock(state.mu);
  if (!state.flag.load()) return;
  state.flag = false;
  if (!record) return;
  const time::Duration d = std::max(now - state.stallStart, time::Duration::zero());
  state.stallTotal += d;
  state.stallMax = std::max(state.stallMax, d);
  _stall.totalMS += wholeMillis(d);
  raiseTo(_stall.maxMS, wholeMillis(d));
}

void poolHealth::closeForReplacement(const carrierStatePtr& state) {
  // In a task of its own: a slow close never holds up the pass.
  draxo::SessionPtr session = state->m;
  _rt.post([session] {
    if (session) (void)session->Close();
  });
}

time::Duration poolHealth::pass(const std::vector<carrierStatePtr>& states, time::MonoTime now) {
  if (states.empty()) return healthIdleTick;
  const time::WallTime wallNow = _rt.clock().wallNow();

  std::vector<view> views;
  views.reserve(states.size());
  bool active = false;
  for (const auto& state : states) {
    view v{state, state->m->Health()};
    active = active || v.health.Flows > 0;
    views.push_back(std::move(v));
  }
  if (!active) {
    // Nothing to carry: a stall of an idle pool says nothing about the path.
    for (const auto& state : states) leaveStall(*state, now, false);
    return healthIdleTick;
  }

  // The least receive idleness of each slot: a slot is quiet when none of its sessions
  // heard the node lately.
  std::map<int, time::Duration> slotIdle;
  for (const auto& v : views) {
    auto [it, fresh] = slotIdle.try_emplace(v.state->slot, v.health.RXIdle);
    if (!fresh) it->second = std::min(it->second, v.health.RXIdle);
  }

  for (auto& v : views) {
    carrierState& st = *v.state;
    std::shared_ptr<runtime::Conn> transport = st.m->Transport();
    std::lock_guard lock(st.mu);
    // A resumed carrier runs over a new socket: its kernel figures start over.
    if (transport && transport != st.raw) {
      st.raw = transport;
      st.kernel = kernelJudge{};
    }
    if (st.raw && _sampler) {
      if (std::optional<tcpSample> sample = _sampler(*st.raw)) v.kernelStalled = st.kernel.update(*sample, now);
    }
    const draxo::SessionHealth& h = v.health;
    const bool quiet = slotIdle[st.slot] >= probeQuietGap || st.flag.load();
    if (h.PingWait == time::Duration::zero() && quiet && now - st.lastProbe >= probeInterval) {
      if (st.m->Probe()) st.lastProbe = now;
    }
    v.overdue = h.PingWait > std::max(probeRTTFactor * h.SmoothedRTT, probeFloor) && h.RXIdle > probeFloor;
    st.lastPong = h.LastPong;
    st.rtt = h.RTT;
    st.srtt = h.SmoothedRTT;
    st.pingWait = h.PingWait;
  }

  // Sessions of one slot share a socket: a kernel verdict on one holds for all.
  for (const auto& v : views) {
    if (!v.kernelStalled) continue;
    for (auto& other : views) {
      if (other.state->slot == v.state->slot) other.kernelStalled = true;
    }
  }

  for (std::size_t i = 0; i < views.size(); ++i) {
    view& v = views[i];
    carrierState& st = *v.state;
    bool stalled = v.kernelStalled;
    if (v.overdue && !v.kernelStalled) {
      bool liveSibling = false;
      for (std::size_t j = 0; j < views.size() && !liveSibling; ++j) {
        if (j == i || views[j].overdue) continue;
        const draxo::SessionHealth& s = views[j].health;
        liveSibling = (s.PingWait == time::Duration::zero() && pongWithin(s.LastPong, wallNow, peerRecent)) ||
                      (s.FramesReceived > 0 && s.RXIdle < peerRecent);
      }
      if (liveSibling) {
        // The path works; this carrier does not.
        stalled = true;
      } else {
        std::lock_guard lock(st.mu);
        stalled = st.raw && v.health.PingWait >= loneStall && v.health.RXIdle >= loneStall;
      }
    }
    if (stalled) {
      if (!st.flag.load()) (void)st.m->RecoverCarrier();
      enterStall(st, now);
    } else if (st.flag.load()) {
      time::MonoTime start;
      {
        std::lock_guard lock(st.mu);
        start = st.stallStart;
      }
      // Over once a ping sent after the stall began came back.
      const time::WallTime startWall = wallNow - (now - start);
      if (v.health.PingWait == time::Duration::zero() && isSet(v.health.LastPong) && v.health.LastPong > startWall)
        leaveStall(st, now, true);
    }
  }

  bool allStalled = true;
  for (const auto& v : views) allStalled = allStalled && v.state->flag.load();

  int replacedSlot = -1;
  for (const auto& v : views) {
    carrierState& st = *v.state;
    bool inStall = false;
    time::MonoTime start;
    std::uint64_t stalls = 0;
    std::shared_ptr<runtime::Conn> raw;
    {
      std::lock_guard lock(st.mu);
      inStall = st.flag.load();
      start = st.stallStart;
      stalls = st.stalls;
      raw = st.raw;
    }
    if (!inStall) continue;
    const time::Duration age = now - start;
    // Its flows move to a healthy carrier before the carrier itself is replaced.
    if (age >= rehomeAfter && _rehome) _rehome(st.m, now);
    const time::Duration limit = stalls >= 2 ? replaceRepeat : allStalled ? replaceAllStalled : replaceAfter;
    if (raw && age >= limit && (allStalled || replacedSlot == -1 || replacedSlot == st.slot)) {
      replacedSlot = st.slot;
      markPortStalled(raw);
      closeForReplacement(v.state);
    }
  }
  return healthTick;
}

time::Duration poolHealth::attemptBudget(const carrierState* state) {
  if (!state) return openAttemptCeiling;
  time::Duration srtt;
  {
    std::lock_guard lock(state->mu);
    srtt = state->srtt;
  }
  if (srtt <= time::Duration::zero()) return openAttemptCeiling;
  return std::clamp(4 * srtt + openAttemptMargin, openAttemptFloor, openAttemptCeiling);
}

std::shared_ptr<std::atomic<bool>> poolHealth::guardAttempt(runtime::CancelToken attempt,
                                                            std::function<void()> cancel, carrierStatePtr state) {
  auto expired = std::make_shared<std::atomic<bool>>(false);
  const time::Duration budget = attemptBudget(state.get());
  _rt.spawn(guardTask(_rt, std::move(attempt), std::move(cancel), std::move(state), budget, expired));
  return expired;
}

asio::awaitable<void> poolHealth::guardTask(runtime::Runtime& rt, runtime::CancelToken attempt,
                                            std::function<void()> cancel, carrierStatePtr state,
                                            time::Duration budget, std::shared_ptr<std::atomic<bool>> expired) {
  time::MonoTime at = rt.now() + budget;
  bool probedBefore = false;
  for (;;) {
    runtime::Select select;
    auto& ended = select.done(attempt);
    select.at(rt, at);
    co_await select.wait();
    if (ended.fired()) co_return;
    bool expire = !state;
    bool probed = false;
    if (state) {
      const draxo::SessionHealth h = state->m->Health();
      // Heard from since it was established, and lately.
      const bool heard = h.FramesReceived > 0 && h.RXIdle < openLivenessWindow;
      const bool alive = heard && (probedBefore || !state->flag.load());
      if (!alive) {
        expire = probedBefore || !state->m->Probe();
        probed = true;
      }
    }
    if (expire) {
      expired->store(true);
      if (cancel) cancel();
      co_return;
    }
    probedBefore = probed;
    at = rt.now() + openLivenessWindow;
  }
}

void poolHealth::noteOpenTimeout(const carrierStatePtr& state, time::MonoTime now) {
  if (state) enterStall(*state, now);
}

bool poolHealth::pathProvenAlive(const std::vector<carrierStatePtr>& states) const {
  const time::WallTime wallNow = _rt.clock().wallNow();
  for (const auto& state : states) {
    const draxo::SessionHealth h = state->m->Health();
    if (h.FramesReceived > 0 && h.RXIdle < pathProofWindow) return true;
    if (pongWithin(h.LastPong, wallNow, pathProofWindow)) return true;
  }
  return false;
}

stages::PoolHealthSnapshot poolHealth::snapshot(const std::vector<carrierStatePtr>& states,
                                                time::MonoTime now) const {
  stages::PoolHealthSnapshot out;
  out.stallCount = _stall.count.load();
  out.stallTotalMs = static_cast<std::int64_t>(_stall.totalMS.load());
  out.stallMaxMs = static_cast<std::int64_t>(_stall.maxMS.load());
  out.rehomedFlows = _stall.rehomed.load();
  for (const auto& state : states) {
    std::lock_guard lock(state->mu);
    stages::PoolCarrierHealth row;
    row.slot = state->slot;
    row.stalled = state->flag.load();
    row.stalls = state->stalls;
    row.stallMs = row.stalled ? wholeMillis(now - state->stallStart) : 0;
    row.stallMaxMs = wholeMillis(state->stallMax);
    row.rttMs = wholeMillis(state->rtt);
    row.srttMs = wholeMillis(state->srtt);
    row.pingWaitMs = wholeMillis(state->pingWait);
    const tcpSample& k = state->kernel.last;
    row.kernelRetrans = k.retrans;
    row.kernelRTOEpisodes = k.rtoEpisodes;
    row.kernelBackoff = k.backoff;
    row.kernelInflight = k.inflight;
    row.kernelRTTMs = k.rttMS;
    row.kernelRTOMs = k.rtoMS;
    out.carriers.push_back(row);
  }
  std::stable_sort(out.carriers.begin(), out.carriers.end(),
                   [](const stages::PoolCarrierHealth& a, const stages::PoolCarrierHealth& b) { return a.slot < b.slot; });
  return out;
}

std::string poolHealth::stallSummary(const std::vector<carrierStatePtr>& states) const {
  const std::uint64_t count = _stall.count.load();
  if (count == 0) return {};
  std::string out = " stalls=" + std::to_string(count) + " stall_max=" + std::to_string(_stall.maxMS.load()) +
                    "ms rehomed=" + std::to_string(_stall.rehomed.load());
  std::string now;
  for (const auto& state : states) {
    if (!state->flag.load()) continue;
    if (!now.empty()) now += ",";
    now += std::to_string(state->slot);
  }
  if (!now.empty()) out += " stalled_now=" + now;
  return out;
}

}  // namespace korvel::core::pools
