#pragma once

// The health of a pool's carriers: a pass every 150 ms while flows exist judges each carrier
// from its session's ping state and its socket's kernel statistics, probes quiet carriers,
// asks a stalled one to recover and closes it for replacement when the stall lasts; the
// attempt guard cancels a flow open on a carrier that has gone silent; diagnostics give
// the stall counters, a per-carrier snapshot and the status line's stall summary.
//
//   poolHealth health(rt, sampler);
//   time::Duration next = health.pass(states, rt.now());   // states in the pool's order

#include "lib/json/json.h"
#include "native/draxo/stages/metrics/pool_health_snapshot.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/health/carrier_state.h"
#include "native/draxo/pools/health/tcp_sample.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::core::pools {

inline constexpr time::Duration healthTick = std::chrono::milliseconds(150);
inline constexpr time::Duration healthIdleTick = std::chrono::seconds(1);
inline constexpr time::Duration probeQuietGap = std::chrono::milliseconds(250);
inline constexpr time::Duration probeInterval = std::chrono::milliseconds(500);
inline constexpr time::Duration probeFloor = std::chrono::milliseconds(400);
inline constexpr int probeRTTFactor = 3;
inline constexpr time::Duration peerRecent = std::chrono::seconds(2);
// Ping wait and receive idleness that stall a carrier whose siblings cannot prove the path.
inline constexpr time::Duration loneStall = std::chrono::milliseconds(2500);
inline constexpr time::Duration rehomeAfter = std::chrono::milliseconds(700);
// Stall age after which a carrier is closed: normally, when every carrier is stalled, and
// when it has stalled twice or more.
inline constexpr time::Duration replaceAfter = std::chrono::seconds(4);
inline constexpr time::Duration replaceAllStalled = std::chrono::milliseconds(2500);
inline constexpr time::Duration replaceRepeat = std::chrono::milliseconds(1500);
inline constexpr time::Duration openAttemptFloor = std::chrono::milliseconds(750);
inline constexpr time::Duration openAttemptMargin = std::chrono::milliseconds(250);
inline constexpr time::Duration openAttemptCeiling = std::chrono::seconds(3);
inline constexpr time::Duration openLivenessWindow = std::chrono::seconds(1);
inline constexpr time::Duration pathProofWindow = std::chrono::seconds(30);

class poolHealth {
 public:
  // `sampler` reads the kernel statistics of a carrier's socket; empty: no kernel verdicts.
  poolHealth(runtime::Runtime& rt, TCPSampler sampler);

  // One pass over the pool's states (in the pool's order) at `now`; answers the delay to
  // the next pass.
  time::Duration pass(const std::vector<carrierStatePtr>& states, time::MonoTime now);

  // The carrier's stall flag; false without a state.
  static bool isStalled(const carrierState* state) { return state && state->flag.load(); }

  // How long a flow open on the carrier may go without a sign of life.
  static time::Duration attemptBudget(const carrierState* state);
  // Watches one open attempt: when the carrier shows no sign of life within the budget (and
  // a probe does not bring one), sets the answered flag and calls `cancel`. The watch ends
  // with the attempt's token.
  std::shared_ptr<std::atomic<bool>> guardAttempt(runtime::CancelToken attempt, std::function<void()> cancel,
                                                  carrierStatePtr state);
  // An open the guard expired: the carrier enters a stall.
  void noteOpenTimeout(const carrierStatePtr& state, time::MonoTime now);

  // Some carrier heard the node within the proof window.
  bool pathProvenAlive(const std::vector<carrierStatePtr>& states) const;

  // The "pool" member of the tunnel's metrics; rows sorted by slot.
  stages::PoolHealthSnapshot snapshot(const std::vector<carrierStatePtr>& states, time::MonoTime now) const;
  // " stalls=N stall_max=Mms rehomed=R[ stalled_now=slots]", empty when nothing ever stalled.
  std::string stallSummary(const std::vector<carrierStatePtr>& states) const;

  void enterStall(carrierState& state, time::MonoTime now);
  void leaveStall(carrierState& state, time::MonoTime now, bool record);

  // Called for each carrier stalled for rehomeAfter or longer, on every pass.
  using RehomeFunc = std::function<void(const draxo::SessionPtr&, time::MonoTime)>;
  // Set before the first pass.
  void setRehome(RehomeFunc rehome) { _rehome = std::move(rehome); }

  stallStats& stall() { return _stall; }
  const stallStats& stall() const { return _stall; }

 private:
  static asio::awaitable<void> guardTask(runtime::Runtime& rt, runtime::CancelToken attempt,
                                         std::function<void()> cancel, carrierStatePtr state,
                                         time::Duration budget, std::shared_ptr<std::atomic<bool>> expired);
  void markPortStalled(const std::shared_ptr<runtime::Conn>& raw);
  void closeForReplacement(const carrierStatePtr& state);

  runtime::Runtime& _rt;
  const TCPSampler _sampler;
  stallStats _stall;
  RehomeFunc _rehome;
};

}  // namespace korvel::core::pools
