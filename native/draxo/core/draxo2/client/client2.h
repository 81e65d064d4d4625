#pragma once

// The protocol 2 client: a session founded by Dial over its first carrier, plus the tasks
// that keep every carrier slot supplied (one supervisor per slot), replace stalled
// carriers, fail the session after a while without any, and bring a failed address family
// back; parking on slot 0's carrier, the path racer and the standby carrier.
//
//   auto c = co_await Dial(rt, ctx, cfg);        // ctx bounds the dialling only
//   if (!c) return c.error();
//   auto flow = co_await (*c)->DialEndpoint(ctx, "tcp", ep);
//   ...
//   co_await (*c)->Close();

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/client/client_config.h"
#include "native/draxo/core/draxo2/client/pre_dial.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stats2.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::draxo2 {

// The session failed after AllDownGrace without any carrier: "draxo2: every carrier is down".
const runtime::Error& ErrAllCarriersDown();

// How long the first attempt runs alone before the second starts.
inline constexpr time::Duration firstHead = std::chrono::seconds(3);
// The window of the session's start (authorisation), and of one dial or one join.
inline constexpr time::Duration startWindow = std::chrono::seconds(6);
inline constexpr time::Duration joinWindow = std::chrono::seconds(30);
// Supervision timings.
inline constexpr time::Duration watchTick = std::chrono::milliseconds(500);
inline constexpr time::Duration familyProbeTick = std::chrono::seconds(5);
inline constexpr time::Duration joinBackoffFirst = std::chrono::milliseconds(500);
inline constexpr time::Duration joinBackoffMax = std::chrono::seconds(8);
inline constexpr time::Duration refreshSpread = std::chrono::seconds(35);
// A carrier with this many stalls, stalled this long, is replaced at once.
inline constexpr std::uint64_t repeatedStalls = 2;
inline constexpr time::Duration repeatedStallFor = std::chrono::milliseconds(1500);

// Parking and the standby carrier.
// While parked the racer slows to one attempt a second after 2 s.
inline constexpr time::Duration parkedRacerSlowAfter = std::chrono::seconds(2);
inline constexpr time::Duration parkedRacerSlow = std::chrono::seconds(1);
// The least time the kept carrier gets to speak once the racer proved the path.
inline constexpr time::Duration parkRescueGrace = std::chrono::milliseconds(300);
// The standby supervisor waits up to this long for the regular carriers, looking this often.
inline constexpr time::Duration standbyFirstWait = std::chrono::seconds(3);
inline constexpr time::Duration standbyFirstPoll = std::chrono::milliseconds(50);
inline constexpr time::Duration standbyBackoffFirst = std::chrono::seconds(1);
inline constexpr time::Duration standbyBackoffMax = std::chrono::seconds(30);

// One slot's waiting pre-dialled carrier (capacity 1: one outcome per slot).
using preDialQueue = runtime::Chan<preDial>;

class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(runtime::Runtime& rt, sessionRef session, ClientConfig cfg, runtime::WithCancel token);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // ---- The session's operations, answered by the client ----

  const sessionRef& session() const { return _session; }
  runtime::CancelToken Done() const { return _session->Done(); }
  runtime::Error Err() const { return _session->Err(); }
  int CarrierCount() { return _session->CarrierCount(); }
  queueDelay AccessQueueDelay() { return _session->AccessQueueDelay(); }
  int Fire() { return _session->Fire(); }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialEndpoint(runtime::CancelToken ctx,
                                                                               std::string network,
                                                                               draxo::Endpoint ep) {
    return _session->DialEndpoint(std::move(ctx), std::move(network), std::move(ep));
  }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialContext(runtime::CancelToken ctx,
                                                                              std::string network,
                                                                              std::string address) {
    return _session->DialContext(std::move(ctx), std::move(network), std::move(address));
  }

  // ---- The client's own operations ----

  // Sets closing, closes the session politely, cancels the client's token and answers the
  // session's close result.
  asio::awaitable<runtime::Error> Close();
  // Asks every slot (and the standby) for a fresh carrier now, without waiting.
  void Rebind();
  // The last dial or join failure (a success does not clear it).
  runtime::Error LastDialError();
  // The carriers the client keeps: 1 while parked, else Carriers.
  int Target();
  // The session's statistics with the client's parking state.
  draxo2::Stats Stats();
  // The statistics summary line against Target.
  std::string Summary();

  // ---- Supervision (the client's tasks) ----

  // Starts the supervisors, the watcher and the family re-probe, with the pre-dial queues
  // of the attempt that founded the session (the founding slot's entry empty).
  void run(std::vector<std::optional<preDialQueue>> preDials, int foundingSlot, carrierRef founding);

  static asio::awaitable<void> supervise(std::shared_ptr<Client> c, int slot);
  static asio::awaitable<void> watch(std::shared_ptr<Client> c);
  static asio::awaitable<void> probeFamilies(std::shared_ptr<Client> c);
  // Dials a carrier for the slot and joins it; none on failure.
  static asio::awaitable<carrierRef> joinRole(std::shared_ptr<Client> c, int slot, std::uint32_t seq,
                                              std::string role);
  // Joins an already dialled stream; none on failure (the stream is then closed).
  static asio::awaitable<carrierRef> joinConn(std::shared_ptr<Client> c, int slot, std::uint32_t seq,
                                              std::string role, std::shared_ptr<runtime::Conn> rwc,
                                              std::string name);
  void dialFailed(const std::string& name, const runtime::Error& err);
  void noteDialError(const runtime::Error& err);
  bool slotEmpty(int slot);
  // Puts `car` into the slot; clears the slot when it still holds `old` (car empty).
  void setSlot(int slot, const carrierRef& car);
  void clearSlot(int slot, const carrierRef& old);
  carrierRef slotCarrier(int slot);
  bool isParked();
  // Waits while the client is parked (a post of `asked`, the slot's rebind signal, only
  // makes it look again), then, when it did wait, slot x Stagger plus up to one Stagger of
  // jitter; false when the session ended meanwhile. Slot 0 never waits.
  static asio::awaitable<bool> waitUnparked(std::shared_ptr<Client> c, int slot, runtime::WakeSignal asked);

  // ---- Parking, the path racer and the standby carrier ----

  // Parks (keeps slot 0's carrier only, the others and the standby retired) or unparks.
  // A park needs a live carrier in slot 0; asking for the state the client is in does
  // nothing.
  void SetParked(bool on);
  // Ends a park from inside the client (the kept carrier failed) and tells OnParkLifted.
  void liftPark(const std::string& reason);
  // Runs OnParkLifted, when set, on a task of its own.
  void notifyLifted();
  // The path came back while parked and no standby was fired: unless the kept carrier
  // speaks again within max(300 ms, 3 x the smallest round trip of the regular carriers),
  // slot 0 is asked for a fresh carrier and the park is lifted.
  void parkedPathBack();
  // Starts the path racer (one at a time) and stops it; the session's hooks call them.
  void startRacer();
  void stopRacer();
  // The racer's dial: the configured one, else a plain TCP connection to the address of
  // the family the standby slot would use; empty when there is none.
  RacerDialer racerDial();
  // Keeps one standby carrier joined (slot Carriers, role "standby") while not parked.
  static asio::awaitable<void> superviseStandby(std::shared_ptr<Client> c);
  void logf(const std::string& line) const { _session->logf(line); }

  // ---- Fields ----

  runtime::Runtime& rt;

 private:
  sessionRef _session;

 public:
  ClientConfig cfg;
  runtime::CancelToken ctx;
  runtime::CancelFunc cancel;
  std::mutex mu;
  std::vector<carrierRef> slots;
  std::vector<runtime::WakeSignal> rebind;
  // The watcher's own (only its task reads and writes them).
  time::MonoTime downAt{};
  runtime::Error dialErr;
  time::MonoTime blackoutAt{};
  bool blackoutRebound = false;
  std::atomic<bool> closing{false};
  std::vector<std::optional<preDialQueue>> pre;
  runtime::WakeSignal sbRebind;
  std::mutex racerMu;
  runtime::CancelFunc racerCancel;
  std::uint64_t racerRun = 0;
  bool parked = false;
  runtime::Broadcast parkWake;
  std::vector<runtime::WakeSignal> parkSig;
  runtime::WakeSignal sbPark;
  std::atomic<std::uint64_t> parks{0};
  bool hasRacer = false;
  std::atomic<bool> racerSpent{false};
  std::atomic<bool> liftedOnProof{false};
};

using clientRef = std::shared_ptr<Client>;

// A running client: the first carrier to connect founds the session (every slot is dialled
// at once; the others join it later), two first-session attempts race (the second after
// 3 s, or at once when the first fails for a reason that is not final), and the session is
// started and authorised. `ctx` bounds the dialling and the first handshake only.
asio::awaitable<runtime::Result<clientRef>> Dial(runtime::Runtime& rt, runtime::CancelToken ctx, ClientConfig cfg);

}  // namespace korvel::core::draxo2
