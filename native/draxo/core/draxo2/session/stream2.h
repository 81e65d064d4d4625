#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/session/chunk.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/sack_range.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/payload_buffer.h"

namespace korvel::runtime {
class Runtime;
}

namespace korvel::core::draxo2 {

class Session;
struct carrier;

// Counters of one stream (read by the session's statistics).
struct streamStats {
  std::uint64_t retransmits = 0;
  std::uint64_t spurious = 0;  // acknowledgements that proved a retransmission or loss verdict unneeded
  std::uint64_t dups = 0;      // duplicate chunks received
  std::uint64_t resumes = 0;
  std::uint64_t lost = 0;  // chunks declared lost
  std::uint64_t spilled = 0;
  std::uint64_t reorderAvoided = 0;
};

// The address of a stream as a connection: network "tcp" and the endpoint's text.
struct flowAddr {
  std::string network;
  std::string address;
  const std::string& Network() const { return network; }
  const std::string& String() const { return address; }
};

// A "closed and replaced" signal as a waiter saw it: fires once its generation moves past
// `seen`.
struct signalMark {
  runtime::Broadcast signal;
  std::uint64_t seen = 0;
};

// Waits for the first of `ch`, `extra` (when given), the end of `done` and `deadline` (zero:
// none): ch or extra answer no error, done the closed-connection error, the deadline the
// time-out error (at once when it has already passed on the runtime's clock).
asio::awaitable<runtime::Error> waitSignal(runtime::Runtime& rt, runtime::WakeSignal ch, std::optional<signalMark> extra,
                                           runtime::CancelToken done, time::MonoTime deadline);

// Credit constants that both sides derive the same way.
inline constexpr std::int64_t initialWindow = 65536;  // first window / credit of a data stream
inline constexpr std::int64_t pendingSlack = 65536;   // queued data beyond the stream credit
inline constexpr std::int64_t creditSplitMin = 4096;  // smallest prefix of a buffer sent on short credit
inline constexpr std::uint32_t maxAhead = 1048576;    // farthest chunk held out of order, in sequences
// Chunks one stream holds out of order. Windows and credit bound their bytes; this bounds
// what a peer sending tiny chunks out of order costs in bookkeeping.
inline constexpr std::size_t maxOutOfOrder = 16384;

// One reliable, ordered, bidirectional byte flow multiplexed over all carriers of a
// session: stream 0 carries the control messages, every other id one TCP flow. The same
// object is the application's connection and the transport's per-stream state.
//
// Locking: the session mutex guards every field up to `mu`; `mu` guards the
// application-facing fields after it. Order: session mutex, then `mu`, never the reverse.
// The atomics are read without either lock.
class stream final : public runtime::Conn, public runtime::HalfCloser, public std::enable_shared_from_this<stream> {
 public:
  stream(std::shared_ptr<Session> session, std::uint32_t id);
  ~stream() override;

  // ---- Application side (any thread) ----

  // Queues all of p, waiting for window and budget as needed; answers the bytes queued
  // and, when it stopped short, why.
  asio::awaitable<runtime::IoResult> Write(std::span<const std::byte> p);
  // Half-closes: the FIN follows the data written so far.
  runtime::Error CloseWrite();
  // Copies ready data into p; waits while nothing is ready.
  asio::awaitable<runtime::IoResult> Read(std::span<std::byte> p);
  // Hands over one delivered buffer whole.
  asio::awaitable<runtime::Result<draxo::PayloadBuffer>> ReadChunk();
  // Closes for the application: without an earlier CloseWrite the stream is reset with
  // code 0; after one the FIN still completes. Always succeeds.
  runtime::Error Close();
  runtime::Error SetDeadline(time::MonoTime t);
  runtime::Error SetReadDeadline(time::MonoTime t);
  runtime::Error SetWriteDeadline(time::MonoTime t);
  flowAddr LocalAddr() const;
  flowAddr RemoteAddr() const;

  // The same as a connection.
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return Read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override { return Write(data); }
  runtime::Error close() override { return Close(); }
  runtime::Error closeWrite() override { return CloseWrite(); }
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override { return SetReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return SetWriteDeadline(at); }
  void* findCapability(const std::type_info& type) override;

  // ---- Transport side ----

  // Under the stream lock (taken here): the next chunk to send, or none; whether data is
  // pending; whether the FIN is due (half-closed, nothing pending, no error).
  chunkRef popPending();
  bool hasPending();
  bool wantsFin();

  // Session mutex held. Applies an acknowledgement; answers the bytes newly acknowledged.
  // The dispatch has already refused a cumulative point beyond nextSeq + 1.
  std::int64_t onAck(time::MonoTime now, const draxo2::ackFrame& a);
  // Session mutex held. True when the chunk was accepted and needs an acknowledgement.
  bool onChunk(std::uint32_t seq, std::uint32_t gen, draxo::PayloadBuffer data, time::MonoTime now);
  // Session mutex held. The peer's FIN at sequence `final`; ErrProtocol when it
  // contradicts the data or an earlier FIN.
  runtime::Error onFin(std::uint32_t final);
  // Session mutex held. The acknowledgement record of this stream (grants credit first in
  // credit mode).
  draxo2::ackFrame ackFrame();

  // Keeps the first error, discards pending data, wakes reader and writer. No session lock.
  void fail(runtime::Error err);
  // Session mutex held. Gives back everything the send side holds and the out-of-order
  // store (at removal and when the session fails).
  void releaseSend();
  // Stores the session clock's Unix nanoseconds in `activity`. No lock.
  void touch();
  // Time since the last activity. No lock.
  time::Duration idleFor(time::MonoTime now) const;
  // Session mutex held. Adds delta to the bytes held for the reader, here and in the session.
  void hold(std::int64_t delta);
  // Session mutex held. The window-mode receive window (stored in lastWin).
  std::uint32_t recvWindow();
  // Session mutex held. The out-of-order sequences as at most 16 ranges, lowest first.
  std::vector<sackRange> sackRanges() const;

  // Session mutex held. Hands in-order buffers to the reader (stream lock taken here).
  void deliver(std::vector<draxo::PayloadBuffer> batch);
  // Session mutex held. Queues end of stream once all data before the FIN is in.
  void checkEOF();
  // Session mutex held. Marks that an acknowledgement is owed and watched.
  void needAck();
  // Session mutex held. Joins the session's acknowledgement watch unless removed.
  void watchAck();

  // Waits for send window and session budget (see Write).
  asio::awaitable<runtime::Error> waitWriteBudget(signalMark budget, time::MonoTime deadline);

  // ---- Credit flow control (session mutex held unless noted) ----

  // Grants credit before a credit acknowledgement is built.
  void grant();
  struct planResult {
    std::int64_t target = 0;
    std::uint64_t want = 0;
    std::uint64_t grow = 0;
  };
  planResult plan(std::int64_t held, std::uint64_t rel) const;
  void readerPace(time::MonoTime now, bool lagging, std::uint64_t rel);
  // One more repeat of a re-opening acknowledgement is due.
  bool reopenDue(time::MonoTime now);
  // After an application read (stream lock held by the caller, no session lock): does the
  // read warrant an acknowledgement.
  bool readNeedsAck() const;
  // The bookkeeping of `taken` bytes handed to the application (stream lock held): the
  // ready count, the bytes held, and whether the read warrants an acknowledgement.
  bool readTakenLocked(std::int64_t taken);
  // Send credit left: edgeU − sentU, for data streams at most cEdge − cSent, never below 0.
  std::int64_t creditRoom() const;
  // What popPending may take of a buffer of n bytes: n when covered, 0 below 4,096 bytes
  // of room, else the room.
  std::int64_t creditFit(std::int64_t n) const;
  // The credit promised beyond what was received and beyond the free initial window.
  std::uint64_t granted() const;

  // ---- Fields ----

  std::shared_ptr<Session> s;
  const std::uint32_t id;
  const bool ctrl;

  // Send state.
  std::uint32_t una = 0;
  std::uint32_t nextSeq = 0;
  std::deque<chunkRef> unacked;  // entry i holds sequence una + i; null once selectively acknowledged
  std::int64_t unackedB = 0;
  std::vector<chunkRef> rtxq;  // lost chunks waiting for retransmission, ascending
  std::int64_t peerWin = 0;
  std::uint32_t gen = 1;
  std::shared_ptr<carrier> pinned;
  std::int64_t sentBytes = 0;

  // FIN state.
  bool finQueued = false;
  std::uint32_t finSeq = 0;
  bool finSent = false;
  time::MonoTime finAt{};
  std::shared_ptr<carrier> finCar;
  bool finAcked = false;
  time::MonoTime finQAt{};

  bool resetSent = false;

  // Loss state.
  std::int64_t rackWrote = 0;  // Unix nanoseconds
  time::MonoTime rackAt{};
  time::MonoTime progressAt{};
  std::int64_t recoveryB = 0;
  std::map<std::uint32_t, std::int64_t> sackSize;
  std::int64_t sackedB = 0;
  bool reorderTight = false;
  std::uint64_t reorderChecks = 0;

  // Window mode.
  std::uint32_t maxAckCum = 0;
  bool ackSeen = false;

  // Send credit.
  std::uint64_t sentU = 0;
  std::uint64_t edgeU = 0;
  std::atomic<std::int64_t> creditAhead{0};
  time::MonoTime blockedAt{};
  time::MonoTime probeAt{};
  time::Duration probeEvery{};

  // Receive state.
  std::uint32_t recvNext = 0;
  std::uint32_t recvGen = 1;
  std::map<std::uint32_t, draxo::PayloadBuffer> ooo;
  std::int64_t oooB = 0;
  bool finRecv = false;
  std::uint32_t finalSeq = 0;
  bool eofQueued = false;

  // Acknowledgement scheduling.
  bool ackPending = false;
  time::MonoTime lastAckAt{};
  time::MonoTime lastDataAt{};
  int ackShots = 0;
  bool removed = false;
  // Counted in the session's activeRecv since the last credit scan.
  bool countedActive = false;

  // Receive credit.
  std::uint64_t rcvd = 0;
  std::uint64_t edge = 0;
  std::int64_t target = 0;
  std::uint64_t growMark = 0;
  time::MonoTime growAt{};
  std::uint64_t peerFinal = 0;
  bool peerFinalKnown = false;
  time::MonoTime reopenAt{};
  time::MonoTime reopenSince{};
  int reopenShots = 0;
  std::uint64_t readMark = 0;
  time::MonoTime readAt{};
  double readRate = 0;
  double readPrev = 0;
  time::MonoTime readyFrom{};  // guarded by mu
  int readLag = 0;
  int readWin = 0;
  bool readerBound = false;
  int readKept = 0;

  // The stream's own lock and what it guards.
  mutable std::mutex mu;
  std::deque<draxo::PayloadBuffer> pending;  // each at most MaxChunk bytes
  std::int64_t pendingB = 0;
  bool closedWrite = false;  // the application half-closed (CloseWrite)
  bool appClosed = false;
  std::deque<draxo::PayloadBuffer> ready;
  std::int64_t readyB = 0;
  std::size_t readyOff = 0;  // bytes of ready.front() already read
  bool eof = false;
  bool eofRead = false;
  runtime::Error err;
  std::int64_t readSince = 0;
  runtime::WakeSignal rwake;
  runtime::WakeSignal wwake;
  time::MonoTime rdl{};
  time::MonoTime wdl{};
  bool opening = false;
  runtime::WithCancel openDone;  // ended when the open completes
  draxo::Endpoint remote;
  draxo::Endpoint bound;

  // Atomics read without locks.
  std::atomic<std::int64_t> sendHeld{0};
  std::atomic<std::int64_t> readyHeld{0};
  std::atomic<bool> holding{false};
  std::atomic<bool> bulk{false};
  std::atomic<std::int64_t> lastWin{0};
  std::atomic<std::int64_t> lastAlloc{0};
  std::atomic<std::int64_t> activity{0};  // Unix nanoseconds

  streamStats stats;

 private:
  static asio::awaitable<runtime::IoResult> writeAll(std::shared_ptr<stream> st, std::span<const std::byte> p);
  static asio::awaitable<runtime::IoResult> readCopy(std::shared_ptr<stream> st, std::span<std::byte> p);
  static asio::awaitable<runtime::Result<draxo::PayloadBuffer>> readWhole(std::shared_ptr<stream> st);
};

using streamRef = std::shared_ptr<stream>;

// Makes a stream of `s` with the given id, its credit set up from the session (not yet
// entered in the stream table).
streamRef newStream(std::shared_ptr<Session> s, std::uint32_t id);

}  // namespace korvel::core::draxo2
