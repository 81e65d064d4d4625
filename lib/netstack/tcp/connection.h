#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/netstack/tcp/new_reno.h"
#include "lib/netstack/tcp/rack.h"
#include "lib/netstack/tcp/reassembly_queue.h"
#include "lib/netstack/tcp/retransmit_queue.h"
#include "lib/netstack/tcp/rtt_estimator.h"
#include "lib/netstack/tcp/sack_scoreboard.h"
#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/socket_state.h"
#include "lib/netstack/tcp/tail_loss_probe.h"
#include "lib/netstack/tcp/tcp_host.h"
#include "lib/netstack/tcp/tcp_settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace korvel::netstack::tcp {

enum class TcpState {
  closed,
  synSent,
  synReceived,
  established,
  finWait1,
  finWait2,
  closeWait,
  closing,
  lastAck,
  timeWait,
};

const char* stateName(TcpState state);

// What TIME-WAIT keeps of a connection: enough to re-acknowledge a retransmitted FIN and
// to tell a new connection's SYN from an old duplicate.
struct TimeWaitInfo {
  std::uint32_t rcvNxt = 0;
  std::uint32_t sndNxt = 0;
  std::uint16_t window = 0;
  bool timestamps = false;
  std::uint32_t tsRecent = 0;
  std::uint32_t tsOffset = 0;
};

class Connection;

// The protocol that owns connections, as a connection sees it.
class ConnectionOwner {
 public:
  virtual TcpHost& host() = 0;
  virtual const TcpSettings& settings() const = 0;
  // The connection reached CLOSED (or TIME-WAIT, with `timeWait`): forget it. Called last
  // thing in the connection's own processing.
  virtual void connectionEnded(const TransportEndpointId& id, const std::optional<TimeWaitInfo>& timeWait) = 0;
  // The connection owes an ACK while an inbound batch is processed: true when the owner
  // calls its sendHeldAck() once the batch has ended, false when it must go now.
  virtual bool holdAckToBatchEnd(std::shared_ptr<Connection> connection) = 0;

 protected:
  ~ConnectionOwner() = default;
};

// What the opening SYN of a passive open brought.
struct SynInfo {
  std::uint32_t seq = 0;
  std::uint16_t window = 0;
  TcpOptions options;
};

// One TCP connection (a transmission control block): the state machine of RFC 9293 with
// window scaling, SACK and timestamps (RFC 7323, 2018), RFC 6298 retransmission, loss
// recovery (time-based loss detection and tail-loss probes of RFC 8985 with SACK, duplicate
// ACKs and NewReno's partial ACKs without it; what goes out during recovery follows the
// pipe of RFC 6675 and the rate reduction of RFC 6937), persist and keep-alive timers and
// the receive-buffer growth. Lives on the strand: every member is called there. It shares
// its byte queues with the stream adapter through SocketState.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(ConnectionOwner& owner, TransportEndpointId id, std::uint32_t receiveWindowHint);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Passive open: answers the SYN with a SYN-ACK (SYN-RECEIVED).
  void acceptSyn(const SynInfo& syn);
  // Active open: sends a SYN (SYN-SENT).
  void connect();

  void onSegment(const TcpSegment& segment);
  // The adapter queued bytes, read bytes, half-closed or closed.
  void onAppSend();
  void onAppRead();
  void onAppClose();
  // The stack stops: fail the socket with `why`, send nothing, stop every timer.
  void abortSilently(runtime::Error why);
  // Sends a RST and fails the socket with `why` (application abort, time-out).
  void abortWithReset(runtime::Error why);

  void setKeepAlive(const KeepAlive& keepAlive);
  // The inbound batch whose end the ACK was held for has ended: the ACK goes, unless a
  // segment sent meanwhile carried it.
  void sendHeldAck();

  TcpState state() const { return _state; }
  const TransportEndpointId& id() const { return _id; }
  const std::shared_ptr<SocketState>& socket() const { return _socket; }

  // For tests and statistics.
  std::uint32_t sendMss() const { return _sndMss; }
  std::uint8_t sendWindowShift() const { return _sndShift; }
  std::uint8_t receiveWindowShift() const { return _rcvShift; }
  bool sackEnabled() const { return _sackOk; }
  bool timestampsEnabled() const { return _tsOk; }
  std::uint32_t congestionWindow() const { return _cc.cwnd(); }
  std::uint32_t sendWindow() const { return _sndWnd; }
  time::Duration rto() const { return _rtt.rto(); }
  std::size_t receiveBufferSize() const;
  std::size_t memoryCharged() const { return _charged; }
  std::size_t segmentsInFlight() const { return _rq.size(); }

 private:
  class LazyTimer;

  // Handshake.
  void applySynOptions(const TcpOptions& peer);
  void sendSyn(bool withAck);
  void handleSynSent(const TcpSegment& s);
  void establish();

  // Inbound processing of a synchronized connection, step by step.
  bool acceptable(const TcpSegment& s) const;
  void handleReset(const TcpSegment& s);
  bool handleAck(const TcpSegment& s);
  // Answers true for a partial ACK in recovery.
  bool handleNewAck(const TcpSegment& s, std::uint32_t acked);
  // Takes the ACK's SACK blocks into the scoreboard and the retransmit queue; answers the
  // octets the blocks reported that were not SACKed before.
  std::uint64_t takeSackBlocks(const TcpSegment& s);
  // What the ACK tells of losses: deems segments lost, starts or feeds recovery.
  void detectLosses(const TcpSegment& s, std::uint32_t acked, std::uint64_t newlySacked, bool duplicate,
                    bool partial);
  // Time-based loss detection over the retransmit queue; arms the reordering timer.
  void runLossDetection();
  void enterRecoveryOnLoss();
  // The receiver took a segment of the retransmit queue (SACKed it, or not).
  // An entry the peer now holds, as of `at`.
  void delivered(const RetransmitQueue::Entry& e, const TcpSegment& s, bool bySack, time::MonoTime at);
  void handleData(const TcpSegment& s);
  // Whether the accepted part `payload` of the segment is queued in the segment's own
  // block rather than copied.
  static bool adoptable(const TcpSegment& s, std::span<const std::byte> payload);
  void handleFin();
  void updateSendWindow(const TcpSegment& s);
  void sampleRtt(const TcpSegment& s);

  // Output.
  void output();
  // Sends [seq, seq+len) of the queue (and the FIN when it follows); answers the sequence
  // number after what was sent.
  // Nothing when the link's queue was full (nothing went).
  std::optional<std::uint32_t> sendRange(std::uint32_t seq, std::uint32_t len, bool retransmission);
  void sendControl(std::uint32_t seq, std::uint8_t flags);
  void sendAck() { sendControl(_sndNxt, flag::ack); }
  void sendReset(std::uint32_t seq, bool withAck);
  // Sends one segment; `payloadSize` bytes of the send queue from `seq` go with it. False
  // when the link's queue was full: the segment did not go and the connection waits for
  // the link (onLinkWritable).
  // A payload longer than `sliceSize` (non-zero) goes as one large segment that the link
  // cuts into slices of that size (TcpHost::largestSegment).
  bool transmit(std::uint32_t seq, std::uint8_t flags, std::size_t payloadSize, const TcpOptions& options, bool syn,
                std::uint32_t sliceSize = 0);
  // Options of a segment after the handshake: timestamps, SACK blocks when asked.
  TcpOptions segmentOptions(bool withSack) const;
  std::uint32_t maxPayload(bool withSack) const;
  // The payload of one segment with these options (the MSS less the options).
  std::uint32_t payloadRoom(const TcpOptions& options) const;
  // The most payload one segment of `mss`-sized slices may carry: many slices where the
  // link cuts large segments itself, else one.
  std::uint32_t largestPayload(std::uint32_t mss) const;
  std::uint16_t windowField(bool syn);
  void ackSent();
  // Sends the ACK owed now, or arms the delayed ACK. Inside an inbound batch, an ACK that
  // carries no SACK block waits for the batch's end, so that every segment the batch brought
  // the connection is acknowledged by one ACK.
  void flushAck();
  // Sends the entry's bytes again (as much as one segment holds); false when the link's
  // queue was full.
  bool resend(RetransmitQueue::Entry& e);
  // Bytes presumed in the network (RFC 6675's pipe; without SACK each duplicate ACK counts
  // as a segment that left it).
  std::uint64_t pipe() const;
  void waitForLink();
  void onLinkWritable();

  // Timers.
  void onRetransmitTimer();
  void onPersistTimer();
  void onKeepAliveTimer();
  void onDelayedAckTimer();
  void onLingerTimer();
  void onReorderTimer();
  void onProbeTimer();
  void armRetransmit();
  // Arms the tail-loss probe timer when a probe may help, else stops it.
  void scheduleProbe();
  void armKeepAlive();

  // Buffers and accounting.
  void growReceiveBuffer();
  void resizeSendBuffer();
  void syncMemory();
  void relieveMemoryPressure();
  // Charges received bytes to the memory account; false when the limits refuse them.
  bool chargeReceived(std::size_t bytes);
  std::uint32_t dataEnd() const;
  std::uint32_t flight() const { return _sndMax - _sndUna; }
  bool synchronized() const;
  std::uint32_t localMss() const;
  std::uint32_t tsNow() const;

  // Endings.
  void closeWrite();
  void enterTimeWait();
  void finish(std::optional<TimeWaitInfo> timeWait);
  void fail(runtime::Error why);

  ConnectionOwner& _owner;
  TcpHost& _host;
  const TcpSettings& _settings;
  TransportEndpointId _id;
  std::shared_ptr<SocketState> _socket;
  std::shared_ptr<MemoryAccount> _memory;
  std::size_t _charged = 0;
  // The memory limits refused received bytes: the window stays shut until they allow
  // a segment again.
  bool _memoryPressure = false;
  TcpState _state = TcpState::closed;
  bool _passive = false;
  bool _ended = false;
  bool _orphan = false;

  // Send sequence space.
  std::uint32_t _iss = 0;
  std::uint32_t _sndUna = 0;
  std::uint32_t _sndNxt = 0;
  std::uint32_t _sndMax = 0;
  std::uint32_t _sndWnd = 0;
  std::uint32_t _maxSndWnd = 0;
  std::uint32_t _sndWl1 = 0;
  std::uint32_t _sndWl2 = 0;
  std::uint8_t _sndShift = 0;
  std::uint32_t _sndMss = 536;
  // Sequence number of the first byte in the socket's tx queue.
  std::uint32_t _txBase = 0;
  // The application ended its sending direction: a FIN at _finSeq follows the queue.
  bool _finPending = false;
  std::uint32_t _finSeq = 0;

  // Receive sequence space.
  std::uint32_t _irs = 0;
  std::uint32_t _rcvNxt = 0;
  std::uint64_t _rcvOffset = 0;  // stream offset of _rcvNxt (for the reassembly queue)
  std::uint32_t _rcvAdvertisedEdge = 0;
  std::uint8_t _rcvShift = 0;
  std::uint8_t _offeredShift = 0;
  bool _scaleOk = false;
  std::uint32_t _lastAckSent = 0;
  bool _finReceived = false;
  std::optional<std::uint64_t> _finOffset;  // an out-of-order FIN's stream offset
  ReassemblyQueue _ooo;
  int _segmentsUnacked = 0;
  std::size_t _bytesUnacked = 0;
  bool _ackNow = false;
  bool _ackPending = false;
  bool _ackHeld = false;  // the owner sends it at the inbound batch's end

  // Options.
  bool _sackOk = false;
  bool _tsOk = false;
  std::uint32_t _tsRecent = 0;
  std::uint32_t _tsOffset = 0;

  // Loss recovery.
  RttEstimator _rtt;
  NewReno _cc;
  SackScoreboard _sacked;
  RetransmitQueue _rq;
  Rack _rack;
  TailLossProbe _tlp;
  int _dupAcks = 0;
  int _retries = 0;
  bool _rttTiming = false;
  std::uint32_t _rttSeq = 0;
  time::MonoTime _rttStart{};
  // Back pressure from the link: the connection waits for room; what the full queue
  // refused goes then (a SYN; segments deemed lost stay so until they went again).
  bool _linkWaiting = false;
  bool _synHeld = false;
  int _persistProbes = 0;   // unanswered zero-window probes
  int _persistBackoff = 0;  // probes since the window shut
  int _keepAliveProbes = 0;
  KeepAlive _keepAlive;

  // Receive-buffer growth: bytes the application had read at the start of the current
  // measuring round, and when it began.
  std::uint64_t _growConsumed = 0;
  time::MonoTime _growStart{};

  std::unique_ptr<LazyTimer> _rexmitTimer;
  std::unique_ptr<LazyTimer> _persistTimer;
  std::unique_ptr<LazyTimer> _keepAliveTimer;
  std::unique_ptr<LazyTimer> _delayedAckTimer;
  std::unique_ptr<LazyTimer> _lingerTimer;
  std::unique_ptr<LazyTimer> _reorderTimer;
  std::unique_ptr<LazyTimer> _probeTimer;
};

}  // namespace korvel::netstack::tcp
