#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/limits.h"
#include "native/draxo/core/draxo2/session/out_frame.h"
#include "native/draxo/core/draxo2/session/config.h"
#include "native/draxo/core/draxo2/session/session_stats.h"
#include "native/draxo/core/draxo2/session/stream_set.h"
#include "native/draxo/core/draxo2/session/ranking.h"
#include "native/draxo/core/draxo2/session/receive_queue.h"
#include "native/draxo/core/draxo2/session/stats2.h"
#include "native/draxo/core/draxo2/session/chunk.h"
#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::runtime {
class Runtime;
}

namespace korvel::core::draxo2 {

struct carrier;
struct assoc;

using carrierRef = std::shared_ptr<carrier>;

// The session id the client chose (16 bytes).
using sessionID = std::array<std::uint8_t, 16>;

// One carrier that left the session, for the end-of-session line.
struct lostCarrier {
  std::uint32_t id = 0;
  std::uint64_t sent = 0;  // bytes it sent
};

// The carriers lost so far: the first 32 one by one, the rest as a count and a byte sum.
struct lostCarriers {
  std::vector<lostCarrier> list;
  int more = 0;
  std::uint64_t moreSent = 0;
};

// A removed stream's last word: its next expected chunk sequence, so late chunks for it
// are answered with a closing acknowledgement.
struct tomb {
  std::uint32_t cum = 0;
  time::MonoTime at{};
};

inline constexpr std::size_t maxLostCarriers = 32;
inline constexpr std::size_t maxTombs = 4096;
inline constexpr std::uint32_t interactiveChunks = 64;
inline constexpr std::int64_t dupPerSecond = 16384;
inline constexpr std::int64_t extraShareDen = 33;
inline constexpr std::int64_t extraBurst = 65536;

// Something to run after the pump has let go of the session lock.
using deferredAction = std::function<void()>;

// The victim that eviction at the flow limit chose: its id, what finishes it once the
// session lock is released (may be empty), and whether there was one at all.
struct evictChoice {
  std::uint32_t id = 0;
  deferredAction finish;
  bool ok = false;
};

// The access link's queueing delay and the smallest round trip behind it; ok false when
// no carrier has a fresh measurement.
struct queueDelay {
  time::Duration qdelay{};
  time::Duration minRTT{};
  bool ok = false;
};

// The error category of a carrier loss, for log lines: "none", "closed", "protocol",
// "retired", "timeout" or "io".
std::string_view errCategory(const runtime::Error& err);

// The error a carrier is dropped with when it was retired ("carrier retired").
const runtime::Error& errRetired();

// One protocol 2 session: its identity and limits, the carriers it runs over, its streams
// and datagram associations, the hand-off queues of the other tasks, the budget and rate
// counters, and its end. Shared by every task that uses it; made only by newSession.
//
// The package is the only user of the fields and of the operations after the public API;
// "called with mu held" means the operation takes no lock of its own for what mu guards.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(runtime::Runtime& rt, const sessionID& id, std::uint32_t gen, Limits lim, Config cfg);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // ---- Session core: creation, carriers, dispatch, pump and end ----

  // A running session under `parent`: defaults filled in, the control stream open, the
  // pump, control loop and end watcher started.
  static std::shared_ptr<Session> newSession(runtime::Runtime& rt, runtime::CancelToken parent, const sessionID& id,
                                             std::uint32_t gen, Limits lim, Config cfg);
  // Ends when the session has ended.
  runtime::CancelToken Done() const { return done.token; }
  // The terminal error; none while the session runs.
  runtime::Error Err() const;
  // Ends the session politely: a go-away with code 0 and no drain, up to 150 ms for the
  // session to end, then the closed-connection error. Does nothing on an ended session.
  asio::awaitable<runtime::Error> Close();
  // Announces the end with `code` and the drain (sent capped at 60 s) and ends the session
  // with the code after the drain + 300 ms.
  asio::awaitable<void> GoAway(std::uint16_t code, time::Duration drain);
  // Joins a carrier that has completed its handshake; the session's error once it ended.
  runtime::Result<carrierRef> addCarrierRole(std::shared_ptr<runtime::Conn> rwc, std::string name, bool standby);
  // Drops a carrier (safe to call again for the same carrier).
  void carrierLost(const carrierRef& c, runtime::Error e);
  // Drains a carrier: fBye on it, its work moved elsewhere, dropped after 1 s.
  void retire(const carrierRef& c);
  // Moves a carrier's outstanding work elsewhere. Called with mu held.
  void evacuate(const carrierRef& c, time::MonoTime now);
  // The number of regular (non-standby) carriers.
  int CarrierCount();
  // Applies one incoming frame; an error costs the carrier it came on, never the session.
  // `owner`, when given, holds the bytes `body` views: a chunk's data then stays where it
  // was read (the chunk takes the storage over, leaving `*owner` empty) instead of being
  // copied.
  runtime::Error handleFrame(const carrierRef& c, frameType t, crypto::ByteView body, time::MonoTime now,
                             crypto::Bytes* owner = nullptr);
  // Answers traffic for a removed stream with its tomb's acknowledgement. Called with mu held.
  void unknownStream(const carrierRef& c, std::uint32_t id, std::uint32_t seq);
  // Removes a stream, leaving a tomb when asked. Called with mu held.
  void removeStream(const streamRef& st, std::uint32_t cum, bool keepTomb);
  // Hand a stream to the pump, from any task.
  void queueSend(streamRef st);
  void queueAck(streamRef st);
  // The current budget signal, and the wake-up of everyone waiting on it.
  signalMark budgetChan();
  void budgetFreed();
  // May a duplicate copy of n bytes be sent now. No lock.
  bool dupAllowed(std::int64_t n);
  // The session's clock, and its wall time in Unix nanoseconds (the atomic instants).
  time::MonoTime now() const;
  std::int64_t nowNanos() const;
  // Unix nanoseconds of a monotonic instant of the session clock (0 stays 0).
  std::int64_t nanosAt(time::MonoTime t) const;
  // The monotonic instant of Unix nanoseconds of the session clock.
  time::MonoTime monoAt(std::int64_t unixNs) const;
  // The number of regular carriers. Called with mu held.
  int regularLocked() const;
  // Signals the pump without waiting.
  void wake();
  // Ends the session with e (none: the closed-connection error); only the first call counts.
  // Takes mu itself: never call it with mu held (hand it to the pump's deferred actions).
  void fail(runtime::Error e);
  // The pump task: all sending and maintenance, one round per wake-up.
  static asio::awaitable<void> pump(std::shared_ptr<Session> s);
  // Takes the hand-off queues into the stream sets. Called with mu held.
  void drainQueues();
  // Marks carriers the health test finds stalled. Called with mu held.
  void watch(time::MonoTime now);
  // The end-of-session line.
  std::string endLine(const runtime::Error& e, const lostCarriers& lostAtEnd,
                      const std::vector<carrierRef>& attached) const;
  // Writes a log line through cfg.Logf when set.
  void logf(const std::string& line) const;
  // Queues a small frame on a carrier (probe answers, tomb acknowledgements, fBye).
  bool queueSmall(const carrierRef& c, frameType t, crypto::ByteView body, std::uint32_t a = 0);
  // Applies an acknowledgement of a known stream and cleans unackSet. Called with mu held.
  runtime::Error applyAck(const streamRef& st, const ackFrame& a, time::MonoTime now, carrier* from = nullptr);
  // Wakes the pump for what a frame read on `from` changed, or, while that carrier's reader
  // has the next frame at hand already, once that reader has no frame left at hand.
  void wakeFor(carrier* from);

  // ---- Carriers and carrier queues ----

  // The session-wide limit on bytes queued in all carriers.
  bool deviceQueueRoom(std::int64_t n);

  // ---- Send scheduling (called with mu held) ----

  void data(time::MonoTime now);
  // One step for one stream: (sent, more).
  std::pair<bool, bool> sendOne(const streamRef& st, time::MonoTime now);
  // The size the stream's next new chunk may have now (window or credit permitting); none
  // when it may send nothing new. popPending makes the chunk by the same rule.
  std::optional<std::int64_t> peekNew(const streamRef& st);
  carrierRef carrierFor(const streamRef& st, time::MonoTime now, std::int64_t n, const carrierRef& excluded);
  carrierRef pick(time::MonoTime now, std::int64_t n, const carrierRef& excluded, bool needRoom);
  carrierRef pickBulk(time::MonoTime now, std::int64_t n, const carrierRef& excluded);
  void transmit(const streamRef& st, const chunkRef& ch, const carrierRef& c, time::MonoTime now);
  bool worthCopy(const carrierRef& c, time::MonoTime now);
  bool paced(time::MonoTime now);
  bool pathClear(time::MonoTime now);
  void acks(time::MonoTime now);
  void copyControl(time::MonoTime now, const carrierRef& first, const outFrame& f);

  // ---- Maintenance: probes, ranking, time-outs, stream moves, wake timer (mu held) ----

  void probes(time::MonoTime now);
  void publishRanking(time::MonoTime now);
  void maintain(time::MonoTime now);
  void expire(const streamRef& st, time::MonoTime now);
  void resume(const streamRef& st, time::MonoTime now, const carrierRef& old);
  time::Duration nextWake(time::MonoTime now);

  // ---- Credit flow control, session side ----

  // Mode, reserve and budget from the negotiated limits, at creation.
  void initCredit();
  // Each pump pass in credit mode: starved streams whose grant can grow join ackSet.
  void regrant();
  // The session edge to carry in a credit acknowledgement (never moves back).
  std::uint64_t advertiseSession();
  // The acknowledgement frame of a stream (fAck2 in credit mode, else fAck), small.
  outFrame ackOut(const streamRef& st);
  // The sender found pending data but no credit: opens a blocked episode, probes later.
  void creditBlocked(const streamRef& st, time::MonoTime now);
  // Credit arrived or a chunk was made: closes a blocked episode.
  void unblocked(const streamRef& st, time::MonoTime now);
  // At removal: settles the stream's credit, a zombie when its final count is unknown,
  // and its final message.
  void creditRetired(const streamRef& st, time::MonoTime now);
  // A data chunk of n bytes for an unknown stream; ErrProtocol costs the carrier.
  runtime::Error zombieChunk(std::uint32_t id, std::uint32_t seq, std::int64_t n);
  // The peer's final count of a stream; ErrProtocol ends the session.
  runtime::Error onFinal(std::uint32_t id, std::uint64_t n);
  // Outside mu: sends the final counts taken from `finals`.
  void sendFinals(std::vector<finalMsg> list);
  // Every 250 ms: active receiving streams, idle grants, settled zombies.
  void creditScan(time::MonoTime now);
  // Keeps the first credit error and fails the session with it from another task.
  void failCredit(runtime::Error err);
  // Registers a zombie; the 4,097th simultaneous one fails the session.
  void addZombie(std::uint32_t id, zombie z);
  // rcvd <= n <= edge and the session still has room for n - rcvd.
  bool validFinal(std::uint64_t rcvd, std::uint64_t edge, std::uint64_t n) const;
  // Budget bound to data held or granted to active streams.
  std::int64_t committed() const;
  // The final messages collected so far (emptied). Called with mu held.
  std::vector<finalMsg> takeFinals();

  // ---- Loss recovery copies, reordering budget, receive budget ----

  void recover(const streamRef& st, time::MonoTime now);
  void copyChunk(const streamRef& st, const chunkRef& ch, time::MonoTime now);
  bool recoveryAllowed(std::int64_t n);
  bool reorderOK(const streamRef& st, const carrierRef& c, time::MonoTime now);
  bool silentOwing(const carrierRef& c, time::MonoTime now);
  std::int64_t receiveCreditBudget(time::MonoTime now);
  queueDelay AccessQueueDelay();

  // ---- Carrier recovery, heard-tracking and park watch (mu held unless noted) ----

  bool unusable(const carrierRef& c, time::MonoTime now);
  bool regularHeardWithin(time::MonoTime now, time::Duration d);
  void heard(const carrierRef& c, time::MonoTime now);
  void activate(const carrierRef& c, time::MonoTime now, std::string_view why);
  void hold(const carrierRef& c, time::MonoTime now);
  void watchRecovery(time::MonoTime now);
  void watchParked(time::MonoTime now);
  void setParkWatch(bool on);
  // Takes mu itself.
  int Fire();

  // ---- Bulk stream homes, spill and the reserved carrier (mu held) ----

  void reserve(time::MonoTime now);
  void watchPath(time::MonoTime now);
  bool provedClear(time::MonoTime now);
  carrierRef pickHome(time::MonoTime now);
  void setPinned(const streamRef& st, const carrierRef& c);
  carrierRef spillTarget(time::MonoTime now, const carrierRef& home, std::int64_t n);
  // The home steps maintenance runs for each stream of sendSet: a stream with nothing
  // unacknowledged leaves an unusable home, a stream past PromoteBytes becomes bulk and,
  // without striping, gets a home.
  void homeSteps(const streamRef& st, time::MonoTime now);

  // ---- Housekeeping: retirement, idle associations, eviction (mu held) ----

  std::vector<deferredAction> housekeeping(time::MonoTime now);
  bool retirable(const streamRef& st, bool appClosed, bool eofReceived, time::MonoTime now);
  evictChoice evictLocked(time::MonoTime now);

  // ---- Flows: the control channel, opening and reset (no session lock held) ----

  // Writes one control message on stream 0 as one write; messages never interleave.
  asio::awaitable<runtime::Error> sendCtrl(ctrlMsg m);
  // The control reader task, started once per session.
  static asio::awaitable<void> ctrlLoop(std::shared_ptr<Session> s);
  // The client's announcement (capabilities, then the session record, whose routing
  // revision must fit the negotiated one) and the wait for authorisation within ctx.
  asio::awaitable<runtime::Error> start(runtime::CancelToken ctx, int carriers);
  // Handles one control message from the node; an error ends the session.
  runtime::Error clientCtrl(const ctrlMsg& m);
  // Opens a flow to ep: "tcp" answers the stream, "udp" the association.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialEndpoint(runtime::CancelToken ctx,
                                                                               std::string network,
                                                                               draxo::Endpoint ep);
  // The same for a "host:port" address.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialContext(runtime::CancelToken ctx,
                                                                              std::string network,
                                                                              std::string address);
  // Ends the flow with that id locally; unknown ids and the control stream are ignored.
  void resetFlow(std::uint32_t id, draxo::Code code);
  // End one flow locally, once, and with `send` tell the peer (a cReset with the code,
  // written by a task of its own). They take the session locks themselves and never wait.
  void resetStream(const streamRef& st, draxo::Code code, bool send);
  void resetAssoc(const std::shared_ptr<assoc>& a, draxo::Code code, bool send);
  // A control write holds the turn (under ctrlMu); whoever lets go of it posts ctrlTurn.
  bool ctrlBusy = false;

  // ---- Datagram associations (no session lock) ----

  // Sends one datagram of a on the best ranked carrier, and a copy on a second one when
  // it is small, latency-sensitive and its carrier risky. Dropped when no carrier is
  // ranked. The receive path is onDatagram.
  void sendDatagram(const std::shared_ptr<assoc>& a, draxo::PayloadBuffer b);

  // The datagram receive path: takes one received fDgram body (the frame dispatch calls it
  // without the session lock; implemented with the associations).
  void onDatagram(crypto::ByteView body);

  // ---- Statistics (takes the session lock and the associations' read lock itself) ----

  // A snapshot of the counters, the carriers and the flows; the caller owns it.
  draxo2::Stats Stats();

  // ---- Fields ----

  runtime::Runtime& rt;

  // Identity, limits and life.
  receiveQueueController receiveQueue;
  sessionID id{};
  std::uint32_t gen = 1;
  Limits lim;
  Config cfg;
  runtime::CancelToken ctx;
  runtime::CancelFunc cancel;
  runtime::WithCancel done;
  mutable std::mutex errMu;
  runtime::Error err;
  std::once_flag endOnce;
  time::Clock* clock = nullptr;  // the runtime's clock unless set

  // Carriers, under mu.
  mutable std::mutex mu;
  std::vector<carrierRef> carriers;
  lostCarriers lost;
  std::uint32_t carrierID = 0;
  atomicRanking ranking;
  carrierRef reserved, keep, light;
  time::MonoTime bulkSince{};
  time::MonoTime clearSince{};
  bool clearEpisode = false;
  bool answerWaits = false;
  time::MonoTime lastMaint{};

  // Streams, under mu.
  std::map<std::uint32_t, streamRef> streams;
  std::map<std::uint32_t, tomb> tombs;
  std::deque<std::uint32_t> tombOrder;
  streamSet sendSet;
  streamSet ackSet;
  streamSet unackSet;
  streamSet ackWatch;
  // The control stream, set once at creation and kept to the end; its reference back to
  // the session does not own the session (everyone who uses the stream holds the session).
  streamRef ctrl;
  std::uint32_t high = 0;

  // Hand-off queues, under qmu.
  std::mutex qmu;
  std::vector<streamRef> sQ;
  std::vector<streamRef> aQ;
  runtime::WakeSignal kick;

  // Budget.
  std::atomic<std::int64_t> sendHeld{0};
  std::atomic<std::int64_t> recvHeld{0};
  std::atomic<std::int64_t> holders{0};
  std::mutex budgetMu;
  runtime::Broadcast budgetCh;
  std::atomic<std::int64_t> budgetWaiters{0};

  // Associations, under amu.
  std::shared_mutex amu;
  std::map<std::uint32_t, std::shared_ptr<assoc>> assocs;

  // Control.
  // Serialise control message writes: ctrlMu guards ctrlBusy (never held across a wait);
  // a writer that finds the turn taken waits for ctrlTurn.
  std::mutex ctrlMu;
  runtime::WakeSignal ctrlTurn;
  runtime::WithCancel authorized;
  std::once_flag authOnce;
  std::atomic<bool> draining{false};

  // Recovery and parking.
  std::function<void(int)> onCarriers;
  bool allSilent = false;
  std::atomic<bool> recovering{false};
  std::function<void()> onAllSilent;
  std::function<void()> onBack;
  bool parkWatch = false;
  bool parkSilent = false;
  std::atomic<bool> parkSilentA{false};
  std::function<void()> onParkSilent;
  std::function<void()> onParkBack;
  std::atomic<std::int64_t> probeHint{0};  // Unix nanoseconds; 0: none

  // Counters and windows (Unix nanoseconds for the instants).
  std::atomic<std::uint64_t> pumps{0};
  std::atomic<std::int64_t> dupWin{0};
  std::atomic<std::int64_t> dupWinBytes{0};
  std::atomic<std::int64_t> recWin{0};
  std::atomic<std::int64_t> recWinBytes{0};
  std::atomic<std::int64_t> interactiveAt{0};
  std::atomic<std::int64_t> bulkAt{0};
  sessionStats stats;

  // Credit flow control.
  bool credit = false;
  std::int64_t ctrlReserve = 0;
  std::int64_t dataBudget = 0;
  std::uint64_t cSent = 0;
  std::uint64_t cEdge = 0;
  std::uint64_t sRcvd = 0;
  std::uint64_t sEdgeAdv = 0;
  std::uint64_t grantedOut = 0;
  std::int64_t idleOut = 0;
  std::atomic<std::int64_t> heldData{0};
  std::atomic<std::int64_t> relSinceSAdv{0};
  std::atomic<std::int64_t> lastSOut{0};
  std::atomic<std::int64_t> activeRecv{0};
  std::map<std::uint32_t, zombie> zombies;
  runtime::Error creditErr;
  std::deque<std::uint32_t> zombieOrder;
  std::vector<finalMsg> finals;
  bool sessAck = false;
  streamSet starved;

 private:
  // The offset from the session clock's monotonic scale to its wall scale, taken once.
  time::Duration wallOffset{};
  // Derives the session token and starts the pump, the control loop and the end watcher.
  void start(runtime::CancelToken parent);
  static asio::awaitable<void> endWatcher(std::shared_ptr<Session> s);
};

using sessionRef = std::shared_ptr<Session>;

}  // namespace korvel::core::draxo2
