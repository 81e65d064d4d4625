#pragma once

// The protocol-1 pool: a fixed number of carrier slots, each supervised by a task of its own
// that dials the slot's carrier, redials it with back-off after failures and at once after
// a loss, and every flow opened on one of the carriers up, healthy ones first (failing over
// to the next when a carrier is gone, full or draining).
//
//   auto pool = co_await newPoolWithStartupTimeout(rt, tunnelCtx, 4, slotDial, 30s);
//   if (!pool) return pool.error();
//   auto conn = co_await (*pool)->dial(token, "tcp", "192.0.2.1:443");
//
// A terminal code (4, 5, 6) from any dial or carrier ends the whole pool and forbids a
// reconnect. The pool also ends when it has had no carrier for the grace (25 s), when a
// slot has been missing for two minutes while no carrier proves the path alive, and when
// every slot task has ended (its context ended).
//
// The health pass (health/) watches every carrier every 150 ms while flows exist, holds
// stalled carriers back in the choice and closes them for replacement; the attempt guard
// moves a flow open off a carrier that has gone silent.
//
// Parking (the battery saver): SetParked(true) keeps slot 0 and drains the other slots;
// SetDormant(true) drains slot 0 too. A drained carrier is closed by a park call that finds
// it without flows (it is still offered to new flows, after the kept ones); its slot then
// waits out the park without dialling and, when the park ends, dials after a spread wait
// (150 ms times the slot number, jittered). Losing slot 0 while parked (not dormant) ends
// the park and tells the saver (`lifted`); flows opened while parked that take the kept
// carriers past the saver's wakeFlows unpark it ("flows").
//
// UDP and ICMP flows are handed out as re-homing flows (rehoming_conn.h): when the health
// pass has held a carrier stalled for 700 ms, its flows redial their destination on a
// healthy carrier and carry on there, the old leg draining for a while.
//
// Not in this build: DNS hedging.

#include "lib/crypto/random_source.h"
#include "lib/json/json.h"
#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/health/pool_health.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/pools/health/tcp_sample.h"
#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"
#include "native/draxo/sshcarrier/ports/endpoint_race.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::pools {

// Dials the carriers of one slot: (dial context, slot) -> sessions or error. The dial
// context lives as long as the carrier and carries the pool's late-session sink.
using SlotDialFunc =
    std::function<asio::awaitable<runtime::Result<ports::CarrierSessions>>(runtime::CancelToken, int slot)>;

// The tunnel's resolver address: flows to it go to the node's DNS service.
inline constexpr std::string_view kTunnelDNSAddress = "10.203.0.1:53";

struct PoolTiming {
  // Pause before a failed slot dials again, doubling up to the maximum, each spread by the
  // jitter; a lost slot redials at once.
  time::Duration redialMin = std::chrono::milliseconds(500);
  time::Duration redialMax = std::chrono::seconds(8);
  // The pool ends when it has had no carrier for this long.
  time::Duration lossLimit = std::chrono::seconds(25);
  // Slot i starts dialling i times this after slot 0.
  time::Duration slotStagger = std::chrono::milliseconds(150);
  // A slot missing this long while no carrier proves the path alive ends the pool.
  time::Duration degradedGrace = std::chrono::seconds(120);
  // How often the degraded watch looks.
  time::Duration carrierWatchTick = std::chrono::seconds(5);
  // How often the empty-pool watch looks whether carriers are back.
  time::Duration emptyPoll = std::chrono::milliseconds(500);
  // One carrier dial's limit.
  time::Duration carrierDialTimeout = std::chrono::seconds(45);
  // A slot woken from a park waits this times its number (jittered) before it dials.
  time::Duration unparkSpread = std::chrono::milliseconds(150);
};

// What the pool reads from outside: the kernel statistics of a carrier's socket (none: no
// kernel verdicts) and the random source of its jitter (none: the process-wide one).
struct PoolHooks {
  TCPSampler sampler;
  crypto::RandomSource* random = nullptr;
};

class p1Pool final : public CarrierPool,
                     public RoutedDialer,
                     public HintedDialer,
                     public ReadyCounter,
                     public Parkable,
                     public DormantParker,
                     public rehomeHost,
                     public std::enable_shared_from_this<p1Pool> {
 public:
  p1Pool(runtime::Runtime& rt, const runtime::CancelToken& parent, int slots, SlotDialFunc dial, PoolTiming timing,
         PoolHooks hooks = {});
  ~p1Pool() override;

  // "tcp", "tcp4", "tcp6" open a TCP flow; "udp", "udp4", "udp6" a UDP flow as a
  // DatagramConn; "10.203.0.1:53" reaches the node's DNS service. ErrNoCarrier when no
  // carrier is up; a carrier gone, full or draining hands the flow to the next one; any
  // other refusal of the node is answered as it comes.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                            std::string peer) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedIP(runtime::CancelToken token,
                                                                                std::string network,
                                                                                std::string address,
                                                                                std::string domain) override;
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedICMP(runtime::CancelToken token,
                                                                                  std::string peer,
                                                                                  std::string domain) override;
  // "DRAXO exit hint unsupported by this entry" on a carrier whose node routes by no hint.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialHinted(runtime::CancelToken token,
                                                                              std::string network,
                                                                              std::string address,
                                                                              std::string domain,
                                                                              std::string hint) override;

  // Live sessions (a carrier of two channels counts two).
  std::size_t Count() const override;
  // Live sessions whose carrier is attached.
  std::size_t Ready() const override;
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override;
  bool CanReconnect() const override;
  void Close() override;

  // "<up>/<slots>[ parked_slots=P][ degraded_<s>s[ (<last loss>)]]".
  std::string Status() const;
  // Status followed by the stall summary.
  std::string StatusWithStalls() const;
  // The "pool" member of the tunnel's metrics.
  stages::PoolHealthSnapshot health() const;
  json::Json healthSnapshot() const { return health().toJson(); }
  // Whether the health pass holds the session in a stall.
  bool isStalled(const draxo::SessionPtr& session) const;
  // Whether some carrier heard the node within the last 30 s.
  bool pathProvenAlive() const;
  // The live sessions in the order they were added.
  std::vector<draxo::SessionPtr> snapshot() const;

  // Parking for the battery saver: every slot but slot 0 gives up its carrier once idle.
  void SetParked(bool on) override;
  // Dormancy (the hybrid pool, while protocol 2 carries the traffic): slot 0 too. Either
  // call with false ends parking in whatever mode it is.
  void SetDormant(bool on) override;
  void attachSaver(std::shared_ptr<ParkingSaver> saver) override;
  // Parking is in force (parked or dormant); dormant.
  bool isParked() const;
  bool dormant() const;
  // Which slots are to give up their carriers, and which wait out the park now.
  std::vector<bool> drainingSlots() const;
  std::vector<bool> parkedSlots() const;

  // Moves the flows whose current leg runs on `session` to a healthy carrier; the health
  // pass calls it for a carrier stalled for 700 ms.
  void rehomeFrom(const draxo::SessionPtr& session, time::MonoTime now);
  // Hands UDP flows out unwrapped and moves none (the mobile packet tunnel's switch).
  void setNoRehome(bool on) { _noRehome.store(on); }
  // The re-homing flows registered now.
  std::size_t rehomingFlows() const;

  // rehomeHost.
  runtime::Runtime& runtime() override { return _rt; }
  runtime::CancelToken context() const override { return _ctx.token; }
  draxo::SessionPtr pickHealthyExcept(const draxo::SessionPtr& avoid) override;
  bool takeRehomeToken() override;
  void giveRehomeToken() override;
  void noteRehomed() override { _health.stall().rehomed++; }
  void unregisterFlow(const void* flow) override;
  // Live carriers of one slot.
  std::size_t slotCarriers(int slot) const;

  int slotCount() const { return static_cast<int>(_slots.size()); }
  // How often each slot has dialled so far.
  std::vector<int> slotDials() const;

  // What the start-up wait looks at.
  struct startupView {
    std::uint64_t generation = 0;
    bool up = false;
    bool done = false;
    runtime::Error doneErr;
    // The recorded failure: the first since a carrier was last up.
    runtime::Error lastErr;
  };
  startupView startup() const;
  const runtime::Broadcast& changed() const { return _changed; }
  void start();

 private:
  struct slotState {
    bool up = false;
    int dials = 0;
  };
  // A flow as opened: the flow and the carrier session it runs on.
  struct openedFlow {
    std::shared_ptr<draxo::Flow> flow;
    draxo::SessionPtr session;
  };
  // One dial attempt's hand-over point for late sessions.
  struct attemptSink {
    std::mutex mu;
    bool torn = false;
  };
  using Dialled = std::function<asio::awaitable<runtime::Result<std::shared_ptr<draxo::Flow>>>(
      runtime::CancelToken, draxo::SessionPtr)>;

  static asio::awaitable<void> slotTask(std::shared_ptr<p1Pool> pool, int slot);
  static asio::awaitable<void> supervise(std::shared_ptr<p1Pool> pool, int slot);
  // Waits until a carrier of the slot ends (every one, while the slot drains) or the pool
  // ends; answers why it ended.
  static asio::awaitable<runtime::Error> waitSlotLost(std::shared_ptr<p1Pool> pool, int slot);
  static asio::awaitable<void> watchEmpty(std::shared_ptr<p1Pool> pool);
  static asio::awaitable<void> watchCarriers(std::shared_ptr<p1Pool> pool);
  static asio::awaitable<void> watchHealth(std::shared_ptr<p1Pool> pool);
  static asio::awaitable<runtime::Result<openedFlow>> open(std::shared_ptr<p1Pool> pool, runtime::CancelToken token,
                                                           Dialled dialled);
  // Opens the flow; a datagram flow is handed out as a re-homing flow unless re-homing is off.
  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> openConn(std::shared_ptr<p1Pool> pool,
                                                                                  runtime::CancelToken token,
                                                                                  Dialled dialled, bool datagram);
  void registerFlow(const std::shared_ptr<rehomingConn::core>& flow);

  // The carriers to try for one flow, in order; `advance` takes the next rotation offset.
  std::vector<carrierStatePtr> pick(bool advance);
  std::vector<carrierStatePtr> statesLocked() const;
  carrierStatePtr stateOf(const draxo::SessionPtr& session) const;

  // Parking on or off in the mode `all` (dormant) or not.
  void park(bool on, bool all);
  // Closes the drained slots' carriers that carry no flow.
  void drainParked();
  // After the slot's carrier ended: true when parking closed it (no loss).
  bool parkedTeardown(int slot);
  // Before every dial: waits while the park holds the slot, then the spread wait; false
  // when the pool's context ended.
  static asio::awaitable<bool> waitUnparked(std::shared_ptr<p1Pool> pool, int slot);
  // Ends a park after the first carrier was lost and tells the saver.
  void liftPark();
  // After a flow opened while parked: too many flows on the kept carriers unpark the saver.
  void noteParkedFlows();
  std::shared_ptr<ParkingSaver> saver() const;

  // Adds sessions to the slot; false (and the sessions closed) once the pool has ended.
  bool addSessions(int slot, const std::vector<draxo::SessionPtr>& sessions);
  // Takes the slot's sessions out of the pool; the caller closes them.
  std::vector<draxo::SessionPtr> removeSlot(int slot);
  std::vector<draxo::SessionPtr> slotSessionsLocked(int slot) const;
  std::vector<draxo::SessionPtr> liveSessionsLocked() const;
  std::size_t missingLocked() const;
  void markSlot(int slot, bool up);
  void noteLoss(int slot, const runtime::Error& reason);
  void recordFailure(const runtime::Error& err);
  // Ends the pool with `err` (terminal codes forbid a reconnect); nothing after Close.
  void fail(runtime::Error err);
  time::Duration jitter(time::Duration d);

  runtime::Runtime& _rt;
  const SlotDialFunc _dial;
  const PoolTiming _timing;
  crypto::RandomSource& _random;
  runtime::WithCancel _ctx;
  runtime::WithCancel _done;
  runtime::Broadcast _changed;
  poolHealth _health;
  mutable std::mutex _mu;
  std::vector<slotState> _slots;           // under _mu
  std::vector<carrierStatePtr> _live;      // under _mu, in the order added
  runtime::Error _failure;                 // under _mu: the recorded failure
  runtime::Error _err;                     // under _mu: why the pool failed; none after Close
  bool _terminal = false;                  // under _mu
  bool _ended = false;                     // under _mu: failed or closed
  bool _closing = false;                   // under _mu
  bool _empty = true;                      // under _mu: an empty-pool watch runs or none is due
  int _slotTasks = 0;                      // under _mu
  std::optional<time::MonoTime> _degradedAt;  // under _mu
  std::string _lastLoss;                   // under _mu
  std::atomic<std::uint64_t> _next{0};

  // Parking. _parkMu may be taken before _mu, never after it.
  mutable std::mutex _parkMu;
  bool _parkOn = false;                    // under _parkMu
  bool _parkAll = false;                   // under _parkMu: dormant
  runtime::WithCancel _parkWake;           // under _parkMu: ends when waiting slots must look again
  std::weak_ptr<ParkingSaver> _saver;      // under _parkMu
  std::atomic<bool> _parkAny{false};
  // Per slot: to be closed when idle; closed by parking (no loss); waiting out the park.
  std::unique_ptr<std::atomic<bool>[]> _drain;
  std::unique_ptr<std::atomic<bool>[]> _parkClose;
  std::unique_ptr<std::atomic<bool>[]> _parkedSlot;

  // Re-homing flows, under _flowMu (taken before a flow's lock, never under _mu).
  mutable std::mutex _flowMu;
  std::vector<std::weak_ptr<rehomingConn::core>> _flows;
  std::atomic<int> _rehomeTokens{rehomeParallel};
  std::atomic<bool> _noRehome{false};
};

// Starts the pool and waits until one carrier session is up. Fails with the pool's failure
// when it ends first ("DRAXO carrier unavailable" when none is recorded), with the
// context's error when it ends, and when the limit passes first with
// "context deadline exceeded (carrier failure: <category><ssh cut>)" from the recorded
// carrier failure. The pool is closed on every failure.
asio::awaitable<runtime::Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt,
                                                                                    runtime::CancelToken ctx,
                                                                                    int slots, SlotDialFunc dial,
                                                                                    time::Duration limit);
asio::awaitable<runtime::Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(
    runtime::Runtime& rt, runtime::CancelToken ctx, int slots, SlotDialFunc dial, time::Duration limit,
    PoolTiming timing, PoolHooks hooks = {});

}  // namespace korvel::core::pools
