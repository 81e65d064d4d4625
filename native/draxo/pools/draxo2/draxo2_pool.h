#pragma once

// The protocol 2 pool: one protocol 2 client whose single session spreads the tunnel's flows
// over eight SSH carriers. The pool keeps that session for the life of the tunnel: when the
// node ends it, the supervisor redials a new one with back-off (each redial within 45 s,
// giving up after 25 s without a session); when flow dials keep failing, the pool asks the
// client for fresh carriers (rebind) or closes the session so that it is redialled (rebuild).
//
//   auto pool = co_await newDraxo2Pool(rt, tunnelCtx, plan, profile);
//   if (!pool) return pool.error();               // the first dial's error, unchanged
//   auto flow = co_await (*pool)->dial(token, "tcp", "192.0.2.1:443");
//   ...
//   (*pool)->Close();
//
// The pool ends for good when its context ends or Close is called (closed, reconnectable),
// on a terminal or unsupported end of the session or redial (that error; only a terminal
// one forbids a reconnect), or when redialling failed for more than 25 s (the last redial
// error, reconnectable).

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_config.h"
#include "native/draxo/core/draxo2/client/family_dialer.h"
#include "native/draxo/core/draxo2/handshake/limits.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stats2.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/draxo2/draxo2_recovery.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/pools/plan/carrier_plan.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::core::pools {

// The carrier slots of the session.
inline constexpr int draxo2Carriers = 8;
// The time limit of the first session dial of a new pool.
inline constexpr time::Duration draxo2StartBudget = std::chrono::seconds(12);
// The time limit of each redial of a lost session, and how long after the loss redialling
// goes on.
inline constexpr time::Duration draxo2RedialLimit = std::chrono::seconds(45);
inline constexpr time::Duration draxo2RedialGiveUp = std::chrono::seconds(25);
// The wait between failed redials: 500 ms doubling to at most 8 s.
inline constexpr time::Duration draxo2RedialFirst = std::chrono::milliseconds(500);
inline constexpr time::Duration draxo2RedialMax = std::chrono::seconds(8);
// The client's settings the pool chooses.
inline constexpr time::Duration draxo2StallReplace = std::chrono::seconds(4);
inline constexpr time::Duration draxo2CarrierRefresh = std::chrono::seconds(180);
// The session's probe interval per carrier, counted for at least four carriers.
inline constexpr time::Duration draxo2ProbePerCarrier = std::chrono::milliseconds(25);

// The wait after `wait`: doubled, at most draxo2RedialMax.
time::Duration nextRedialWait(time::Duration wait);

// The limits every protocol 2 session of the tunnel offers: features "m4", "dgram-dup",
// "resume" and "credit", chunks of 16384, datagrams of 65507, a 4 MiB stream and 8 MiB
// connection window, 8192 flows, UDP idle 60 s, idle probe 15 s, and the revision of the
// profile's routing plan (0 without one). A revision beyond 32 bits is left cut short here
// on purpose: the client then refuses the offer, which no longer matches the session's
// record, instead of offering another plan's revision.
draxo2::Limits draxo2StandardLimits(const draxo::Profile& profile);

// The family dialer of the plan's base endpoint: its IPv4 and IPv6 addresses (only IPv4,
// or the base address, unless the plan is dual-stack), the base settings with both
// addresses cleared, the dial noting each successful connect in the plan's connect stages,
// and with family health every outcome recorded there, a family the health tracker takes
// out marked out in the dialer for as long.
std::shared_ptr<draxo2::FamilyDialer> newFamilies(runtime::Runtime& rt, const carrierPlan& plan);

// Whether a failed flow dial counts against the engine: not for no error, the caller's
// cancellation, a terminal refusal (codes 4, 5, 6); yes for every other error, a passed
// deadline included.
bool countsAsEngineDialFailure(const runtime::Error& err);

// The endpoint a flow dial to `address` asks the session for: the node's DNS service for
// exactly "10.203.0.1:53", else the address parsed (its error unchanged).
runtime::Result<draxo::Endpoint> draxo2FlowEndpoint(const std::string& address);
// The endpoint of an ICMP echo flow to `peer`, routed by `domain` when it is not empty.
draxo::Endpoint draxo2EchoEndpoint(const std::string& peer, const std::string& domain);

class draxo2Pool final : public CarrierPool,
                         public Parkable,
                         public RoutedDialer,
                         public PeerFallbackNote,
                         public std::enable_shared_from_this<draxo2Pool> {
 public:
  // Use make (or newDraxo2PoolWithLimits, which dials the first session).
  draxo2Pool(runtime::Runtime& rt, runtime::WithCancel lifetime, draxo2::ClientConfig cfg);
  // A pool without a session yet that dials every session with `cfg`, its park notice
  // (OnParkLifted) pointed at the pool's parkLifted.
  static std::shared_ptr<draxo2Pool> make(runtime::Runtime& rt, runtime::WithCancel lifetime,
                                          draxo2::ClientConfig cfg);
  ~draxo2Pool() override;
  draxo2Pool(const draxo2Pool&) = delete;
  draxo2Pool& operator=(const draxo2Pool&) = delete;

  // ---- Tunnel-carrier operations ----

  // A flow on the current session: "DRAXO no carrier available" without one, else the
  // session's answer unchanged. "10.203.0.1:53" goes to the node's DNS service.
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

  // The non-standby carriers of the current session; 0 without a client.
  std::size_t Count() const override;
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override;
  bool CanReconnect() const override { return !_term.load(); }
  // Cancels the pool, closes the current client and finishes with closed.
  void Close() override;

  // The client's summary ("DRAXO/2 <live>/<target> ..."), then " sessions_rebuilt=N" once
  // a session was redialled, " family_down=v4,v6" for the families the dialer holds bad, and
  // " (last carrier error: <category>)" while carriers are missing; "DRAXO/2 0/8" without a
  // client.
  std::string Status() const;
  // A copy of the client's statistics; none without a client.
  std::optional<draxo2::Stats> Stats() const;
  // The current session's access-queue delay; zero and not fresh without a client.
  draxo2::queueDelay accessQueueDelay() const;

  // ---- Parking ----

  void SetParked(bool on) override;
  void attachSaver(std::shared_ptr<ParkingSaver> saver) override;
  // The client lifted a park by itself: the attached saver is told (`lifted`).
  void parkLifted();

  // ---- Recovery ----

  // A flow meant for this pool got through on the other engine: recovery with peer proof.
  void notePeerFallbackSuccess() override;
  // Rebinds or rebuilds the session of `client` for `streak` failed dials in a row, within
  // the cool-downs (draxo2_recovery.h).
  void maybeRecoverClient(const draxo2::clientRef& client, std::uint32_t streak, bool peerSucceeded);

  // Sessions that ended and were redialled.
  std::int64_t sessionsRebuilt() const { return _lost.load(); }
  // Failed flow dials in a row that counted against the engine.
  std::uint32_t dialFailStreak() const { return _dialFailStreak.load(); }

  // Starts supervising the first client (called once by newDraxo2PoolWithLimits).
  void start(draxo2::clientRef first);
  // What every session is dialled with.
  const draxo2::ClientConfig& config() const { return _cfg; }

 private:
  static asio::awaitable<void> supervise(std::shared_ptr<draxo2Pool> self);
  static asio::awaitable<void> closeClient(draxo2::clientRef client);
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialEndpoint(runtime::CancelToken token,
                                                                                std::string network,
                                                                                draxo::Endpoint ep);
  draxo2::clientRef current() const;
  void setErr(const runtime::Error& err);
  void finish(const runtime::Error& err);

  runtime::Runtime& _rt;
  runtime::CancelToken _ctx;
  runtime::CancelFunc _cancel;
  draxo2::ClientConfig _cfg;  // set before the first dial, then only read
  mutable std::mutex _mu;
  draxo2::clientRef _client;  // guarded by _mu
  recoveryGate _gate;         // guarded by _mu: the last rebind and rebuild
  runtime::WithCancel _done;
  std::once_flag _doneOn;
  mutable std::mutex _errMu;
  runtime::Error _err;  // guarded by _errMu
  std::atomic<bool> _term{false};
  std::atomic<std::int64_t> _lost{0};
  std::atomic<std::uint32_t> _dialFailStreak{0};
  std::atomic<bool> _parked{false};
  std::atomic<std::weak_ptr<ParkingSaver>> _saver;  // kept weakly: the saver owns its target
};

using draxo2PoolRef = std::shared_ptr<draxo2Pool>;

// The client configuration of the tunnel's protocol 2 pools: 8 carriers, `limits`, the
// session receiving by its bandwidth-delay product when asked, the routing revision of the
// profile's plan, duplicated small datagrams, a 200 ms probe interval, the core's log, stall
// replace 4 s, carrier refresh 180 s, the plan's family dialer and standby flag. The park
// notice is the pool's to fill.
draxo2::ClientConfig draxo2PoolConfig(runtime::Runtime& rt, const carrierPlan& plan, const draxo::Profile& profile,
                                      draxo2::Limits limits, bool receiveBDP);

// A running pool whose first session was dialled within 12 s, or that dial's error.
asio::awaitable<runtime::Result<draxo2PoolRef>> newDraxo2PoolWithLimits(runtime::Runtime& rt,
                                                                       runtime::CancelToken parent,
                                                                       std::shared_ptr<carrierPlan> plan,
                                                                       std::shared_ptr<const draxo::Profile> profile,
                                                                       draxo2::Limits limits, bool receiveBDP);
// The same with the standard limits and no receive sizing (the race's pool).
asio::awaitable<runtime::Result<draxo2PoolRef>> newDraxo2Pool(runtime::Runtime& rt, runtime::CancelToken parent,
                                                             std::shared_ptr<carrierPlan> plan,
                                                             std::shared_ptr<const draxo::Profile> profile);

}  // namespace korvel::core::pools
