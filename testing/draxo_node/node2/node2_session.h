#pragma once

// One protocol 2 session on the node: its carriers, its streams (the control stream and
// one per TCP flow), its datagram associations and the destinations behind them. The
// carriers of one session may arrive one by one (each its own "korvel-draxo2" process,
// which hands its pipes to one broker); every carrier runs a reader and a writer here,
// one pump task makes and places the chunks, and each stream's received data goes to its
// destination through a task of its own.
//
// Everything runs on one runtime thread: state is touched only between suspension
// points, so it needs no lock.

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/udp_dialer.h"
#include "lib/runtime/wake_signal.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/settings.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"
#include "testing/draxo_node/node/node_settings.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel::testing::draxo_node {

// A chunk this node sent and the client has not acknowledged yet; carrier queues refer to
// it, so a chunk acknowledged or moved to another carrier before its write is skipped.
struct SentChunk2 {
  std::uint32_t stream = 0;
  std::uint32_t seq = 0;
  crypto::Bytes data;
  std::uint32_t carrier = 0;  // the carrier of the latest transmission
  time::MonoTime sentAt{};
  int rtx = 0;
  bool acked = false;
};

// Data received on a stream: the frame body it came in and where the data begins there,
// so that it reaches its destination without being copied out of the frame.
struct Received2 {
  crypto::Bytes body;
  std::size_t at = 0;
  std::size_t size() const { return body.size() - at; }
  std::span<const std::byte> bytes() const { return std::as_bytes(std::span(body)).subspan(at); }
};

enum class OutKind { frame, chunk, ack };

// One entry of a carrier's write queue. Acknowledgements are placeholders, made from the
// stream's state when they are written, so a queue holds at most one per stream.
struct OutFrame2 {
  OutKind kind = OutKind::frame;
  crypto::Bytes frame;  // `frame`: header and body
  std::uint32_t stream = 0;
  std::shared_ptr<SentChunk2> chunk;
  time::MonoTime at{};    // not written before this instant (the delay fault)
  bool endAfter = false;  // the session ends once this frame is written
};

struct Carrier2 {
  std::uint32_t id = 0;
  bool standby = false;
  std::shared_ptr<runtime::Conn> conn;
  std::deque<OutFrame2> queue;
  std::set<std::uint32_t> acksQueued;
  runtime::WakeSignal wake;
  bool dead = false;
  bool draining = false;  // the client said fBye: no new chunks go on it
  std::uint64_t readBytes = 0;
  time::Duration delay{};
  std::optional<std::uint64_t> dropAfter;
};

struct Stream2 {
  std::uint32_t id = 0;
  bool ctrl = false;
  runtime::CancelToken token;
  runtime::CancelFunc cancel;
  // The destination (for the control stream: the pipe the control reader reads).
  std::shared_ptr<runtime::Conn> dest;

  // Send side: data read from the destination, chunks in flight, the end mark.
  std::deque<crypto::Bytes> pending;
  std::uint64_t pendingB = 0;
  std::uint32_t nextSeq = 0;
  std::uint32_t una = 0;
  std::map<std::uint32_t, std::shared_ptr<SentChunk2>> unacked;  // selectively acknowledged ones removed
  std::uint64_t unackedB = 0;
  // No chunk in flight is due for retransmission before this (it may be earlier than the
  // truth, never later): a send round looks through the chunks in flight only from then on.
  time::MonoTime rtxDue = time::MonoTime::max();
  std::shared_ptr<SentChunk2> held;  // the reorder fault: a chunk waiting for its successor
  time::MonoTime heldAt{};
  bool srcEnded = false;  // the destination ended: the end mark follows the pending data
  bool finQueued = false;
  std::uint32_t finSeq = 0;
  bool finSent = false;
  bool finAcked = false;
  time::MonoTime finAt{};
  std::uint32_t finCarrier = 0;
  int finRtx = 0;
  // Window mode: the client's receive window.
  std::uint64_t peerWin = 0;
  std::uint32_t maxAckCum = 0;
  bool ackSeen = false;
  // Credit mode: what this node may send.
  std::uint64_t sentU = 0;
  std::uint64_t edgeU = 0;
  time::MonoTime blockedAt{};
  time::MonoTime probeAt{};
  time::Duration probeEvery{};

  // Receive side.
  std::uint32_t recvNext = 0;
  std::uint32_t recvGen = 1;
  std::map<std::uint32_t, Received2> ooo;
  std::uint64_t oooB = 0;
  bool finRecv = false;
  std::uint32_t finalSeq = 0;
  bool eof = false;      // the end of stream follows the delivered data
  bool eofDone = false;  // ... and reached the destination
  std::deque<Received2> deliver;
  std::uint64_t heldB = 0;  // received in order and not yet written to the destination, plus ooo
  runtime::WakeSignal delivered;
  runtime::WakeSignal room;  // acknowledged bytes or new credit made room for the destination's reader
  bool roomWait = false;     // ... which waits for it
  std::uint32_t ackCarrier = 0;  // acknowledgements go on the carrier the data last came on
  std::uint32_t home = 0;        // a bulk stream's carrier: its chunks arrive in order there
  // Credit mode: what the client may send.
  std::uint64_t rcvd = 0;
  std::uint64_t consumed = 0;
  std::uint64_t edge = 0;
  std::optional<std::uint64_t> peerFinal;
  std::uint64_t readSince = 0;   // written to the destination since a write last asked for an acknowledgement
  std::uint64_t lastWin = 0;     // the window or credit last advertised
  time::MonoTime lastDataAt{};   // a chunk of the stream last arrived
  time::MonoTime readyFrom{};    // the oldest data not yet written to the destination arrived
  // How the grant follows the destination's pace (node2_credit.cpp).
  std::uint64_t target = 0;
  std::uint64_t lastAlloc = 0;
  std::uint64_t growMark = 0;
  time::MonoTime growAt{};
  std::uint64_t readMark = 0;
  time::MonoTime readAt{};
  double readRate = 0;
  double readPrev = 0;
  int readLag = 0;
  int readWin = 0;
  int readKept = 0;
  bool readerBound = false;
  bool countedActive = false;  // among the session's active receivers
  bool starved = false;        // granted less than it wants
  // A grant that re-opened the window is acknowledged again unless data follows.
  time::MonoTime reopenAt{};
  time::MonoTime reopenSince{};
  int reopenShots = 0;
};

struct Assoc2 {
  std::uint32_t id = 0;
  bool icmp = false;
  bool ipv6 = false;
  bool open = false;
  runtime::CancelToken token;
  runtime::CancelFunc cancel;
  std::shared_ptr<runtime::DatagramConn> dest;
  std::uint32_t sendSeq = 0;
  std::size_t writing = 0;  // datagrams on their way to the destination
  // The client's datagram sequences seen lately, so a copy sent on a second carrier
  // reaches the destination once.
  std::set<std::uint32_t> seen;
};

// A removed stream: the cumulative point that answers the client's late chunks, and, in
// credit mode while the client's final count is unknown, the bytes it was credited with.
struct Ended2 {
  std::uint32_t cum = 0;
  bool settling = false;
  std::uint64_t rcvd = 0;
  std::uint64_t edge = 0;
  std::set<std::uint32_t> seen;  // late chunk sequences counted
};

class Node2Registry;

class Session2 : public std::enable_shared_from_this<Session2> {
 public:
  Session2(runtime::Runtime& rt, NodeSettings node, core::draxo2::settings chosen, std::uint32_t routingRevision,
           std::function<void()> onEnd);

  // Starts the pump and the control stream; once.
  void start(std::shared_ptr<Session2> self);
  // Joins a carrier whose handshake is complete.
  std::shared_ptr<Carrier2> addCarrier(std::shared_ptr<runtime::Conn> conn, bool standby);
  // Runs the carrier's writer and its reader until the carrier or the session ends.
  asio::awaitable<void> runCarrier(std::shared_ptr<Session2> self, std::shared_ptr<Carrier2> carrier);

  std::uint32_t nextCarrierId() const { return _carrierId + 1; }
  const core::draxo2::settings& chosen() const { return _chosen; }
  bool ended() const { return _ended; }
  runtime::Error endError() const { return _endError; }
  // Credit probes sent: each one a stream that waited for the client's grant for a while.
  std::uint64_t creditProbesSent() const { return _creditProbesSent; }
  // Ends the session: closes every carrier and destination.
  void end(runtime::Error why);

 private:
  using Code = core::draxo::Code;

  // Carriers (node2_session.cpp).
  asio::awaitable<void> writer(std::shared_ptr<Session2> self, std::shared_ptr<Carrier2> carrier);
  void carrierLost(const std::shared_ptr<Carrier2>& carrier);
  // What is in flight on the carrier (chunks and end marks) goes out again on the others, at
  // once: it left (fBye) or was lost.
  void resendFrom(const Carrier2& carrier);
  runtime::Error handleFrame(const std::shared_ptr<Carrier2>& carrier, core::draxo2::frameType type,
                             crypto::Bytes& body);
  void enqueue(const std::shared_ptr<Carrier2>& carrier, OutFrame2 entry);
  void queueFrame(const std::shared_ptr<Carrier2>& carrier, core::draxo2::frameType type, crypto::ByteView body);
  void queueAck(std::uint32_t carrierId, std::uint32_t stream);
  // The next live, not draining carrier after `after` in join order (the first for 0), or
  // any live one; none when no carrier is left.
  std::shared_ptr<Carrier2> pickCarrier(std::uint32_t after) const;
  // Where the stream's next new chunk goes: the carrier the client chose for the stream
  // while it is small, a home of its own once it is bulk.
  std::shared_ptr<Carrier2> carrierFor(Stream2& st);
  std::shared_ptr<Carrier2> pickHome(const std::shared_ptr<Carrier2>& chosen) const;
  std::shared_ptr<Carrier2> carrierById(std::uint32_t id) const;
  // Tells the client why the session ends, on every carrier, and ends it once written.
  void failSession(Code code);

  // Streams (node2_streams.cpp).
  std::shared_ptr<Stream2> newStream(std::uint32_t id, bool ctrl);
  // Takes the frame's body when the stream keeps its data.
  runtime::Error onChunk(const std::shared_ptr<Carrier2>& carrier, crypto::Bytes& body);
  runtime::Error onAck(core::draxo2::frameType type, crypto::ByteView body);
  runtime::Error applyAck(std::shared_ptr<Stream2> st, const core::draxo2::ackFrame& a);
  runtime::Error onFin(const std::shared_ptr<Carrier2>& carrier, std::uint32_t id, std::uint32_t final);
  void onResume(const std::shared_ptr<Carrier2>& carrier, crypto::ByteView body);
  runtime::Error lateChunk(const std::shared_ptr<Carrier2>& carrier, std::uint32_t id, std::uint32_t seq,
                           std::uint64_t n);
  crypto::Bytes ackBody(Stream2& st, bool& credit);
  void deliverInOrder(Stream2& st, Received2 data);
  void checkEOF(Stream2& st);
  asio::awaitable<void> deliverer(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st);
  asio::awaitable<void> pump(std::shared_ptr<Session2> self);
  // One round: retransmissions due, new chunks, end marks, credit probes; answers when the
  // next round is due without a kick.
  time::MonoTime sendRound(time::MonoTime now);
  void placeChunk(Stream2& st, const std::shared_ptr<SentChunk2>& chunk, time::MonoTime now, bool retransmit);
  void sendFin(Stream2& st, time::MonoTime now);
  std::uint64_t creditFit(const Stream2& st, std::uint64_t n) const;
  // How many more of the destination's bytes the stream may take: what its window, its
  // credit (with a little queued ahead of it) and the session's send budget leave.
  std::uint64_t writeRoom(const Stream2& st) const;
  // Wakes the destination readers that wait for room.
  void wakeWriters();
  void pushPending(Stream2& st, crypto::ByteView data);
  void kick() { _work.post(); }
  // Both take the stream by value: the table's own reference goes while they run.
  void removeStream(std::shared_ptr<Stream2> st, bool sendFinal);
  void maybeFinished(std::shared_ptr<Stream2> st);
  std::uint64_t initialCredit() const;

  // The credit this node grants (node2_credit.cpp).
  struct Plan {
    std::uint64_t target = 0;
    std::uint64_t want = 0;
    std::uint64_t grow = 0;
  };
  // Credit promised beyond what was received and beyond the free initial window.
  std::uint64_t granted(const Stream2& st) const;
  // Admitted (or given back) bytes of a data stream, with the session's counts.
  void countReceived(Stream2& st, std::uint64_t n, bool giveBack);
  // Withdraws a finished or removed stream's grant.
  void withdrawGrant(Stream2& st);
  // Moves the stream's edge as the reader's pace and the session's budget allow; run while
  // its credit acknowledgement is made.
  void grant(Stream2& st, time::MonoTime now);
  Plan plan(const Stream2& st, std::uint64_t rel) const;
  void readerPace(Stream2& st, time::MonoTime now, bool lagging, std::uint64_t rel);
  std::uint64_t committed() const;
  // The session edge to advertise.
  std::uint64_t advertiseSession();
  // After a write to the destination: whether the client should hear of the room now.
  bool readNeedsAck(const Stream2& st) const;
  // Once per pump round: acknowledgements for starved streams the budget can feed, the
  // repeats of re-opening acknowledgements, the session edge moved without stream
  // traffic, and every 250 ms the count of active receivers.
  time::MonoTime creditRound(time::MonoTime now);

  // Control stream, flows and associations (node2_control.cpp).
  asio::awaitable<void> ctrlLoop(std::shared_ptr<Session2> self, std::shared_ptr<runtime::Conn> pipe);
  runtime::Error handleCtrl(core::draxo2::ctrlMsg& m);
  void sendCtrl(core::draxo2::ctrlType t, std::uint32_t flow, crypto::ByteView payload);
  void open(core::draxo2::ctrlMsg& m);
  asio::awaitable<void> openStream(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st,
                                   core::draxo::Endpoint endpoint);
  asio::awaitable<void> openAssoc(std::shared_ptr<Session2> self, std::shared_ptr<Assoc2> a,
                                  core::draxo::Endpoint endpoint);
  asio::awaitable<void> destinationReader(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st);
  asio::awaitable<void> datagramReader(std::shared_ptr<Session2> self, std::shared_ptr<Assoc2> a);
  void onDatagram(crypto::ByteView body);
  void sendDatagram(Assoc2& a, crypto::ByteView payload);
  void resetFlow(std::uint32_t id, Code code, bool tell);
  runtime::Error onFinal(std::uint32_t id, std::uint64_t n);
  asio::awaitable<void> goAwayTimer(std::shared_ptr<Session2> self, time::Duration drain);
  bool has(std::string_view feature) const;

  runtime::Runtime& _rt;
  NodeSettings _node;
  core::draxo2::settings _chosen;
  std::uint32_t _routingRevision = 0;
  std::function<void()> _onEnd;
  runtime::CancelToken _token;
  runtime::CancelFunc _cancel;
  std::optional<runtime::TaskGroup> _tasks;
  runtime::TcpDialer _tcpDialer;
  runtime::UdpDialer _udpDialer;
  bool _started = false;
  bool _ended = false;
  std::uint64_t _creditProbesSent = 0;
  bool _failing = false;
  runtime::Error _endError;
  runtime::Error _failError;  // what the session ends with once the client was told
  bool _credit = false;

  std::vector<std::shared_ptr<Carrier2>> _carriers;  // live, in join order
  std::uint32_t _carrierId = 0;
  std::uint32_t _nextPlace = 0;  // the carrier the last datagram went on

  std::map<std::uint32_t, std::shared_ptr<Stream2>> _streams;
  std::map<std::uint32_t, std::shared_ptr<Assoc2>> _assocs;
  std::map<std::uint32_t, Ended2> _endedStreams;
  std::deque<std::uint32_t> _endedOrder;
  std::size_t _lateSeen = 0;  // late chunk sequences counted in all of _endedStreams
  std::uint32_t _high = 0;
  runtime::WakeSignal _work;

  // Control.
  bool _capabilities = false;
  bool _authorized = false;
  bool _draining = false;

  // Session credit: what this node may send, and what it granted the client.
  std::uint64_t _ctrlReserve = 0;
  std::uint64_t _dataBudget = 0;
  std::uint64_t _cSent = 0;
  std::uint64_t _cEdge = 0;
  std::uint64_t _sRcvd = 0;
  std::uint64_t _sReleased = 0;
  std::uint64_t _sEdge = 0;
  std::uint64_t _grantedOut = 0;    // the data streams' outstanding grants
  std::uint64_t _idleOut = 0;       // ... the part idle streams hold
  std::uint64_t _activeRecv = 0;    // data streams receiving lately
  std::uint64_t _relSinceSAdv = 0;  // written to destinations since the session edge was advertised
  std::uint64_t _lastSOut = 0;      // session credit outstanding at that advertisement
  bool _sessAck = false;            // the session edge moved without stream traffic
  time::MonoTime _scanAt{};
};

}  // namespace korvel::testing::draxo_node
