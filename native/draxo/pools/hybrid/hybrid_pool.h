#pragma once

// The hybrid pool: one tunnel carried over two engines at once, a protocol 1 pool (engine
// hybridD1) and a protocol 2 pool (engine hybridD2). Each new flow goes to one engine and
// falls back to the other.
//
//   auto pool = co_await newHybridPoolMode(rt, tunnelCtx, {startD1, startD2}, classifier, modeHybrid);
//   if (!pool) return pool.error();
//   auto conn = co_await (*pool)->dial(token, "tcp", "192.0.2.1:443");
//
// Engines: a task per engine runs its starter and keeps the engine up, restarting it with a
// back-off of 500 ms doubling to 8 s after a failed start, and from 500 ms again after a
// loss. In modeD1Only the protocol 2 engine waits until protocol 1 fails to start, is lost
// or fails a flow that counts against it (wakeD2). A node without protocol 2 turns that
// engine off for the pool's life.
//
// The pool ends, once: on Close or the end of its context (reconnectable); on a terminal
// engine error or an engine that cannot reconnect (terminal); on a failed start-up (no
// engine ever came up and both first attempts failed); and when, after a loss, no engine
// has stayed up for 15 s within 20 s (reconnectable).
//
// Parking: the protocol 2 engine is parked with the pool; the protocol 1 engine goes
// dormant (gives up every carrier) while parked and protocol 2 is healthy, else it is
// parked. Losing protocol 2 while parked lifts the saver's park.
//
// Lock order: mu is a leaf; no engine operation that can block runs under it, and it is
// never held across a suspension.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/pools/policy/classifier_ops.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/hybrid_slow_path.h"
#include "native/draxo/pools/policy/policy_session.h"

#include <asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::core::pools {

// Engine indices.
inline constexpr int hybridD1 = 0;
inline constexpr int hybridD2 = 1;

// An engine has to stay up this long, without a loss, to count as up again.
inline constexpr time::Duration hybridStableAfter = std::chrono::seconds(15);
// After a loss, the pool ends when no engine has become stable within this.
inline constexpr time::Duration hybridDownGrace = std::chrono::seconds(20);
// Engine restarts: from the first pause, doubling to the last.
inline constexpr time::Duration hybridRestartMin = std::chrono::milliseconds(500);
inline constexpr time::Duration hybridRestartMax = std::chrono::seconds(8);
// Flow opening: the preferred engine's dial limit while the other could take over, and how
// long a failing preferred engine is tried second.
inline constexpr time::Duration hybridPrimaryDialCap = std::chrono::seconds(5);
inline constexpr time::Duration hybridDegradedCooldown = std::chrono::seconds(5);

// Starts one engine under the given context: a carrier, or why not.
using hybridStart =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>>(runtime::CancelToken)>;

// Dials one flow on an engine: (caller's or limited context, engine) -> connection.
using hybridEngineDial = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken, std::shared_ptr<CarrierPool>)>;

class hybridPool final : public CarrierPool,
                         public Parkable,
                         public RoutedDialer,
                         public HintedDialer,
                         public std::enable_shared_from_this<hybridPool> {
 public:
  using Engines = std::array<std::shared_ptr<CarrierPool>, 2>;

  hybridPool(runtime::Runtime& rt, const runtime::CancelToken& parent,
             std::shared_ptr<hybridClassifierOps> classify, int mode);
  ~hybridPool() override;

  // ---- Flow opening (hybrid_dial.cpp) ----------------------------------------------------
  // A flow without a host name (the tunnel's DialContext).
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedIP(runtime::CancelToken token,
                                                                                std::string network,
                                                                                std::string address,
                                                                                std::string domain) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                            std::string peer) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedICMP(runtime::CancelToken token,
                                                                                  std::string peer,
                                                                                  std::string domain) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialHinted(runtime::CancelToken token,
                                                                              std::string network,
                                                                              std::string address,
                                                                              std::string domain,
                                                                              std::string hint) override;
  // The flow dial with an optional host name: classification, engine choice, wrapping.
  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialFlow(std::shared_ptr<hybridPool> pool,
                                                                                   runtime::CancelToken token,
                                                                                   std::string network,
                                                                                   std::string address,
                                                                                   std::string host);
  // Tries the preferred engine, then the other, with the cool-down swap, the primary dial
  // cap, the failure streaks and the fallback accounting.
  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> openCtx(std::shared_ptr<hybridPool> pool,
                                                                                  runtime::CancelToken token,
                                                                                  int preferred,
                                                                                  hybridEngineDial engineDial);
  // ---- end of flow opening ---------------------------------------------------------------

  // Carriers up over both engines.
  std::size_t Count() const override;
  runtime::CancelToken Done() const override { return _done.token; }
  // The last engine failure, also while the pool runs; at the end, the pool's final error.
  runtime::Error Err() const override;
  bool CanReconnect() const override;
  // Ends the pool (closed, reconnectable) and both engines. Idempotent.
  void Close() override;

  // "DRAXO/1+2 d1_muxes=%d d2_carriers=%d d1_opens=%d d2_opens=%d fallback=%d[ d1_dormant=1]".
  std::string Status() const;

  // Parking for the battery saver.
  void SetParked(bool on) override;
  void attachSaver(std::shared_ptr<ParkingSaver> saver) override;
  // Re-applies the park to the engines as they are now: protocol 2 parked with the pool,
  // protocol 1 dormant while parked and protocol 2 healthy, else parked with the pool.
  void applyPark();
  // Lets the protocol 2 engine start in modeD1Only. Once.
  void wakeD2();
  // Wakes a dormant protocol 1 engine back to the parked state (protocol 2 fails flows).
  void wakeDormantD1();

  // The two engines, read together.
  Engines snapshot() const;
  // Binds the policy session: it reads the fallback and delivered counters and whether the
  // slow-path tracker has proved the path fast.
  void learn(std::shared_ptr<policySession> session);

  // What the flow opening and the tunnel's reports read.
  int mode() const { return _mode; }
  bool parked() const { return _parked.load(); }
  bool d1Dormant() const { return _d1Dormant.load(); }
  std::uint64_t opens(int engine) const { return _opens[engine].load(); }
  std::uint64_t fallbacks() const { return _fallbacks.load(); }
  std::uint64_t delivered() const { return _delivered.load(); }
  std::uint32_t failStreak(int engine) const { return _failStreak[engine].load(); }
  // Until when flows that prefer the engine try the other first, Unix nanoseconds (0: never).
  std::int64_t preferAltUntil(int engine) const { return _preferAltUntil[engine].load(); }
  const std::shared_ptr<hybridClassifierOps>& classifier() const { return _classify; }
  const std::shared_ptr<hybridSlowPath>& path() const { return _path; }
  std::shared_ptr<policySession> session() const;
  runtime::Runtime& runtime() const { return _rt; }
  runtime::CancelToken context() const { return _ctx.token; }
  // Whether the engine's first start attempt is still running; whether it is marked stable.
  bool pending(int engine) const;
  bool stable(int engine) const;

  // Ends the pool with `err`, terminal or not; at most once.
  void finish(runtime::Error err, bool terminal);
  void startEngines(std::array<hybridStart, 2> starts);

 private:
  friend asio::awaitable<runtime::Result<std::shared_ptr<hybridPool>>> newHybridPoolMode(
      runtime::Runtime& rt, runtime::CancelToken parent, std::array<hybridStart, 2> starts,
      std::shared_ptr<hybridClassifierOps> classify, int mode);

  static asio::awaitable<void> start(std::shared_ptr<hybridPool> pool, int engine, hybridStart starter);
  static asio::awaitable<void> watchContext(std::shared_ptr<hybridPool> pool);
  // Waits `pause` on the pool's context; false when the context ended first.
  static asio::awaitable<bool> pause(std::shared_ptr<hybridPool> pool, time::Duration wait);

  // Up and down accounting, under mu.
  void engineUpLocked(int engine);
  void engineDownLocked(int engine);
  void checkDown();
  void stableAfterTimer(int engine, std::uint64_t gen);

  // After an engine came up: the saver and the park.
  void parkEngine(const std::shared_ptr<CarrierPool>& engine);
  // After an engine was lost: a lost protocol 2 engine lifts the saver's park.
  void engineLostWhileParked(int engine);
  void closeReady();
  std::shared_ptr<ParkingSaver> saver() const;
  // The pool's final error when creation fails.
  runtime::Error startupFailure(const runtime::CancelToken& parent, runtime::Error fallback) const;

  // The counters as they stood when the pool went away, for a policy session that
  // outlives it (set by the destructor).
  struct finalCounters {
    std::atomic<std::uint64_t> fallbacks{0};
    std::atomic<std::uint64_t> delivered{0};
  };

  runtime::Runtime& _rt;
  runtime::WithCancel _ctx;

  mutable std::mutex _mu;
  Engines _engines;                                   // under _mu
  std::array<bool, 2> _pending{true, true};           // under _mu
  bool _started = false;                              // under _mu
  runtime::Error _failure;                            // under _mu
  bool _terminal = false;                             // under _mu
  std::array<std::uint64_t, 2> _gen{0, 0};            // under _mu
  std::array<bool, 2> _stable{false, false};          // under _mu
  std::optional<time::MonoTime> _downSince;           // under _mu: none = not counting

  runtime::WithCancel _done;
  std::atomic<bool> _once{false};
  runtime::WithCancel _ready;
  std::atomic<bool> _readyOnce{false};
  const std::shared_ptr<hybridClassifierOps> _classify;
  std::array<std::atomic<std::uint64_t>, 2> _opens{};
  std::atomic<std::uint64_t> _fallbacks{0};
  const int _mode;
  runtime::WithCancel _d2wake;
  std::atomic<bool> _wakeOnce{false};
  mutable std::mutex _sessionMu;
  std::shared_ptr<policySession> _session;            // under _sessionMu
  const std::shared_ptr<hybridSlowPath> _path;
  std::atomic<std::uint64_t> _delivered{0};
  const time::Duration _stableAfter = hybridStableAfter;
  const time::Duration _downGrace = hybridDownGrace;
  std::atomic<bool> _parked{false};
  std::mutex _parkMu;                                 // serialises applyPark; taken before no other lock
  mutable std::mutex _saverMu;
  std::weak_ptr<ParkingSaver> _saver;                 // under _saverMu
  std::atomic<bool> _d1Dormant{false};
  std::array<std::atomic<std::uint32_t>, 2> _failStreak{};
  std::array<std::atomic<std::int64_t>, 2> _preferAltUntil{};
  const std::shared_ptr<finalCounters> _final = std::make_shared<finalCounters>();
};

// Starts both engines and answers the pool once one is up, or why none came up.
asio::awaitable<runtime::Result<std::shared_ptr<hybridPool>>> newHybridPoolMode(
    runtime::Runtime& rt, runtime::CancelToken parent, std::array<hybridStart, 2> starts,
    std::shared_ptr<hybridClassifierOps> classify, int mode);

// Whether a carrier can take flows now: false for none or one that has ended; then its
// Ready (ReadyCounter) above 0, else its Count above 0.
bool hybridAvailable(const std::shared_ptr<CarrierPool>& carrier);

}  // namespace korvel::core::pools
