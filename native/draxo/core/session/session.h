#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/frame_cost.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/session/queue_guard.h"
#include "native/draxo/core/session/receive_budget.h"
#include "native/draxo/core/session/window_meter.h"
#include "native/draxo/core/resume/resume.h"
#include "native/draxo/core/session/session_health.h"
#include "native/draxo/core/session/session_stats.h"

namespace korvel::core::draxo {

class Flow;
class Session;

// Dials a fresh carrier for a resumed session, given the selection.
using ResumeDial = std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(
    runtime::CancelToken, draxo::Limits)>;

// The longest a carrier write may go without moving a byte before the session fails with
// IdleTimeout. The node's ping interval sets a limit of its own (three intervals, 30 s at
// the least); this one holds whatever the node selected.
inline constexpr time::Duration kWriteStallCeiling = std::chrono::seconds(15);

// The longest the session waits for anything at all from the node once a ping is on the
// carrier. The node's ping interval sets a limit of its own (two intervals after the ping,
// four minutes at the most); a node that has gone silent is not waited for that long.
// Anything received restarts the wait, so a busy or slow node is not cut off.
inline constexpr time::Duration kPingAnswerCeiling = std::chrono::seconds(20);

// How a session is made. A zero Limits (empty Protocol) offers DefaultLimits().
struct Options {
  std::shared_ptr<QueueGuard> Guard;
  bool Resume = false;
  ResumeDial resumeDial;
  draxo::Limits Limits;
  // What the session's receive windows may grow into, shared with the other sessions of
  // the tunnel; none: a budget of the session's own, up to its selected connection window.
  std::shared_ptr<ReceiveBudget> Budget;
  // A carrier write that makes no progress for longer fails the session (IdleTimeout).
  time::Duration WriteStallCeiling = kWriteStallCeiling;
  // With a ping on the carrier, nothing received for longer fails the session
  // (IdleTimeout).
  time::Duration PingAnswerCeiling = kPingAnswerCeiling;
};

// The session window a session grants whatever its budget holds (or the selected
// connection window when that is smaller).
inline constexpr std::uint64_t kSessionBaseWindow = 8ull << 20;

// One frame waiting for the session's writer. The payload buffer goes back to its pool when
// the last handle on it is dropped: after the write, or when the frame is dropped.
struct outbound {
  Frame frame;
  // Receives the write's result (no error once the frame is on the carrier).
  std::optional<runtime::Chan<runtime::Error>> done;
  // The flow an OpenOK, OpenErr or Reset belongs to; the writer drops the frame when the
  // flow registered under its id is no longer this one.
  std::shared_ptr<Flow> owner;
};

// Queue capacities of a session.
inline constexpr std::size_t kControlQueue = 8192;
inline constexpr std::size_t kOverflowQueue = 8192;
inline constexpr std::size_t kDataQueue = 1024;
// Bounds of one UDP flow's received datagrams.
inline constexpr std::size_t clientDatagramQueue = 1024;
inline constexpr std::size_t datagramQueueBytes = 131072;

// One protocol 1 session over one carrier: the limits exchange, then flows multiplexed over
// the carrier under session and flow credit, with keep-alive. Shared by every task that
// uses it; made only by newSession.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier, Options options,
          const runtime::CancelToken& parent);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Opens one flow ("tcp" or "udp") to the endpoint; the flow is open when it returns.
  asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> DialEndpoint(runtime::CancelToken token,
                                                                       std::string network, Endpoint endpoint);
  // DialEndpoint with the address parsed as an endpoint ("host:port").
  asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> DialContext(runtime::CancelToken token,
                                                                      std::string network, std::string address);

  // Ends (is cancelled) when the session has failed.
  runtime::CancelToken Done() const { return done.token; }
  // The terminal error; none while the session lives.
  runtime::Error Err() const;
  // Ends the session with the closed-connection error, closing the carrier gracefully.
  runtime::Error Close();
  // Ends the session with `cause` (none: the closed-connection error); only the first call
  // has an effect. `graceful` closes the carrier rather than aborting it, unless the
  // session's token had already ended.
  void failWithClose(runtime::Error cause, bool graceful);
  // The node routes by exit hint: a routing revision and "exit-hint-v1" were selected.
  bool ExitHints() const;
  // The network connection under the carrier, when the carrier offers one.
  std::shared_ptr<runtime::Conn> Transport() const;
  // Makes sure a ping is outstanding; false when the session has failed.
  bool Probe();
  // With a resumable carrier: drops the carrier as lost (a new one is dialled) and answers
  // true; otherwise false, doing nothing.
  bool RecoverCarrier();
  // False only while a resumable carrier has no carrier attached, or has ended.
  bool CarrierAttached() const;
  // The node's selection.
  const draxo::Limits& selection() const { return limits; }
  // What the session's receive window grows into (set once the session is established).
  const std::shared_ptr<ReceiveBudget>& receiveBudget() const { return budget; }
  // Snapshots of the session's own figures; any thread, any time, also after the end.
  SessionHealth Health() const;
  SessionStats Stats() const;

  // Round-trip figures of the answered pings.
  struct PingFigures {
    time::Duration rttLast{};
    time::Duration rttSmooth{};
    std::uint64_t probes = 0;
    std::uint64_t pongs = 0;
  };
  PingFigures pingFigures() const;

  friend asio::awaitable<runtime::Result<std::shared_ptr<Session>>> newSession(
      runtime::Runtime& rt, runtime::CancelToken parent, std::shared_ptr<runtime::Conn> carrier, Options options);

 private:
  friend class Flow;

  // Establishment.
  static asio::awaitable<runtime::Result<draxo::Limits>> handshake(std::shared_ptr<Session> s, draxo::Limits offer);
  static asio::awaitable<void> carrierWatcher(std::shared_ptr<Session> s);
  void abortCarrier();
  void start();
  std::shared_ptr<Flow> newFlowLocked(std::uint64_t id, bool udp);
  static asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> openFlow(std::shared_ptr<Session> s,
                                                                          runtime::CancelToken token,
                                                                          std::string network, Endpoint endpoint);
  // Under the lock, at the flow limit: the least recently active open UDP flow, which
  // gives its place to a new flow; none when every flow in the table is TCP or opening.
  std::shared_ptr<Flow> evictableLocked() const;
  static asio::awaitable<runtime::Result<std::shared_ptr<Flow>>> awaitOpen(std::shared_ptr<Session> s,
                                                                           runtime::CancelToken token,
                                                                           std::shared_ptr<Flow> flow);
  void releaseGate();

  // Reading.
  static asio::awaitable<void> reader(std::shared_ptr<Session> s);
  struct handled;
  runtime::Error handle(Frame frame);
  runtime::Error handleSessionLocked(Frame& frame, handled& after);
  runtime::Error handleFlowLocked(Frame& frame, handled& after);
  runtime::Error handleDataLocked(Frame& frame, const std::shared_ptr<Flow>& flow, handled& after);
  runtime::Error handlePongLocked(crypto::ByteView payload);
  void armGoAway(Code code, std::uint32_t delayMs);

  // Writing.
  static asio::awaitable<void> writer(std::shared_ptr<Session> s);
  static asio::awaitable<void> drainOverflow(std::shared_ptr<Session> s);
  asio::awaitable<runtime::Error> writePieces(crypto::ByteView wire);
  // The same for a carrier that takes its writes in parts: the batch's frame headers and
  // payloads where they lie, handed over in steps of `stepBytes` (the same 64 KiB, or the
  // whole batch to a carrier that counts what it has taken).
  asio::awaitable<runtime::Error> writeGathered(GatherWriter& carrier, std::span<const std::span<const std::byte>> frames,
                                                std::size_t stepBytes);
  // The coalesced state frames already in the batch being laid out.
  struct stateTaken {
    bool sessionCredit = false;
    // Flow grants go in id order; those up to this id are in the batch.
    std::optional<std::uint64_t> lastFlowCredit;
  };
  std::optional<outbound> nextState(stateTaken& taken);
  bool dropLocked(const outbound& item);
  void wroteLocked(const Frame& frame, std::shared_ptr<Flow>& finWrittenFor);
  void releaseQueuedData();

  // Control frames and coalesced state.
  void control(Frame frame);
  void controlOwned(Frame frame, std::shared_ptr<Flow> owner);
  void controlLocked(const Frame& frame);
  void wakeStateLocked();
  // What all flows' writers share moved: session send credit, room in the data queue.
  void signalSharedLocked();
  void fail(runtime::Error cause) { failWithClose(std::move(cause), false); }

  // Credit.
  void releaseLocked(Flow& flow, std::uint64_t n);
  // The session window now: the base and its growth.
  std::uint64_t sessionWindowLocked() const;
  // Grants the node consumed + the session window (or the flow's window), when that is more
  // than it has; false when the sum would overflow.
  bool grantSessionLocked();
  bool grantFlowLocked(Flow& flow, time::MonoTime now);
  // Receive window sizing (session_window.cpp): after a reader consumed, measures what the
  // flow and the whole session take per round trip and grows their windows to twice that;
  // the session's growth is drawn from the budget. Windows whose readers stopped shrink.
  void tuneLocked(Flow& flow, time::MonoTime now);
  void tuneFlowLocked(Flow& flow, time::MonoTime now, time::Duration rtt);
  void tuneSessionLocked(time::MonoTime now, time::Duration rtt);
  void resizeSessionLocked(std::uint64_t window);
  void shrinkIdleLocked(time::MonoTime now);
  void flushGuardedCreditLocked(bool maintenance);
  void discardLocked(Flow& flow);
  void remove(const std::shared_ptr<Flow>& flow);
  void unreserve(const Frame& frame);
  void unreserveLocked(const Frame& frame);

  // Keep-alive.
  static asio::awaitable<void> maintenance(std::shared_ptr<Session> s);
  std::uint64_t pingTokenNow() const;
  void startPingLocked(bool probe);
  // `carrierTaken`: the carrier's count of bytes taken, read before the lock, when it keeps one.
  runtime::Error maintainLocked(time::MonoTime now, std::vector<std::shared_ptr<Flow>>& idle,
                                std::optional<std::uint64_t> carrierTaken = std::nullopt);
  time::Duration nextIntervalLocked() const;

  // Snapshots.
  SessionHealth healthLocked(time::MonoTime now, time::WallTime wallNow) const;

  runtime::Runtime& rt;

  // Carrier: the one given, or the resumable stream over it once resume was selected.
  std::shared_ptr<runtime::Conn> carrier;
  std::shared_ptr<resumeStream> resume;
  draxo::Limits limits;
  std::shared_ptr<QueueGuard> guard;
  Options options;
  mutable std::mutex mu;

  // Lifetime: `tasks` owns the session's token (ctx); cancelling it ends every task.
  runtime::TaskGroup tasks;
  runtime::CancelToken ctx;
  runtime::Error err;
  runtime::WithCancel done;
  bool draining = false;
  bool peerGoAway = false;
  bool gracefulClose = false;
  std::optional<runtime::Runtime::WakeId> goAwayWake;

  // Flows.
  std::map<std::uint64_t, std::shared_ptr<Flow>> flows;
  std::uint64_t high = 0;
  runtime::Chan<char> openGate{1};
  // Raised by what every flow's writers share (send credit, room in the data queue) and
  // by the session's end; a flow's own changes raise the flow's signal alone. Only writers
  // short of credit or room wait for it.
  runtime::Broadcast sharedChanged;
  // Writers waiting for room in the data queue.
  std::size_t dataWaiters = 0;
  // Flows in the table that this side has reset and whose Close it still awaits. The node
  // has let them go once the Reset reached it (which goes ahead of any later open), so
  // they do not count against MaxFlows.
  std::size_t resetFlows = 0;

  // Receive windows: the budget the session window grows into, its base and its growth
  // (drawn from the budget), what all its readers take per round trip, and when they last
  // took anything.
  std::shared_ptr<ReceiveBudget> budget;
  std::uint64_t sessionBase = 0;
  std::uint64_t sessionGrown = 0;
  WindowMeter meter;
  time::MonoTime lastConsumedAt{};

  // Credit and counters.
  std::uint64_t sent = 0, sendLimit = 0;
  std::uint64_t received = 0, recvLimit = 0;
  std::uint64_t released = 0, consumed = 0;
  std::uint64_t creditPending = 0, creditSent = 0;
  // Flows whose newest grant is not written yet.
  std::set<std::uint64_t> creditDue;
  std::uint64_t wireSent = 0, wireReceived = 0;

  // Queues.
  runtime::Chan<outbound> controls{kControlQueue};
  runtime::Chan<outbound> overflow{kOverflowQueue};
  runtime::Chan<outbound> data{kDataQueue};
  runtime::WakeSignal stateWake;

  // Keep-alive and round-trip time.
  std::uint64_t pingToken = 0;
  time::MonoTime pingAt{}, pingQueuedAt{};
  // Since when the outstanding ping has been waiting on an attached carrier: when it was
  // written, moved on while a resumable carrier is being dialled again.
  time::MonoTime pingWaitFrom{};
  bool pingPending = false;
  time::MonoTime lastReceived{};
  std::uint64_t framesReceived = 0;
  // What the node's frames cost the reader beside their bytes.
  FrameCostMeter frameCost;
  time::MonoTime writeStarted{};
  // When the carrier write in progress last moved: its start, then each part written, or
  // each maintenance tick that found the carrier's count of bytes taken (WriteProgress)
  // moved past writeTakenSeen.
  time::MonoTime writeProgressAt{};
  std::uint64_t writeTakenSeen = 0;
  time::Duration rttLast{}, rttSmooth{};
  time::MonoTime lastPongAt{};
  std::uint64_t probes = 0, pongs = 0;
};

// Makes a session over `carrier`: checks the offer, runs the limits exchange (at most 10 s)
// and starts the session's tasks. On failure the carrier is aborted.
asio::awaitable<runtime::Result<std::shared_ptr<Session>>> newSession(runtime::Runtime& rt,
                                                                     runtime::CancelToken parent,
                                                                     std::shared_ptr<runtime::Conn> carrier,
                                                                     Options options);

}  // namespace korvel::core::draxo
