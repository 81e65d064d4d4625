#include "lib/netstack/tcp/connection.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/tcp/seq_num.h"
#include "lib/netstack/tcp/tcp_errors.h"
#include "lib/runtime/conn_errors.h"

#include <algorithm>

namespace korvel::netstack::tcp {

namespace {

// The smallest shift that lets a 16-bit window field cover `bytes`.
std::uint8_t scaleFor(std::size_t bytes) {
  std::uint8_t shift = 0;
  while (shift < kMaxWindowScale && (std::size_t{65535} << shift) < bytes) ++shift;
  return shift;
}

using std::chrono::duration_cast;
using std::chrono::milliseconds;

}  // namespace

const char* stateName(TcpState state) {
  switch (state) {
    case TcpState::closed: return "CLOSED";
    case TcpState::synSent: return "SYN-SENT";
    case TcpState::synReceived: return "SYN-RECEIVED";
    case TcpState::established: return "ESTABLISHED";
    case TcpState::finWait1: return "FIN-WAIT-1";
    case TcpState::finWait2: return "FIN-WAIT-2";
    case TcpState::closeWait: return "CLOSE-WAIT";
    case TcpState::closing: return "CLOSING";
    case TcpState::lastAck: return "LAST-ACK";
    case TcpState::timeWait: return "TIME-WAIT";
  }
  return "?";
}

// A timer that keeps its own deadline and re-arms the host's timer only when the deadline
// moves earlier, so that restarting the retransmission timer on every ACK costs nothing.
// A host fire before the deadline re-arms for it.
class Connection::LazyTimer {
 public:
  LazyTimer(Connection& c, void (Connection::*onFire)()) : _c(c), _onFire(onFire) {}

  void arm(time::MonoTime at) {
    _deadline = at;
    if (!_timer) _timer = _c._host.makeTimer([this] { fired(); });
    if (!_timer->armed() || _timer->deadline() > at) _timer->resetAt(at);
  }
  void stop() { _deadline.reset(); }
  void stopForGood() {
    _deadline.reset();
    if (_timer) _timer->stop();
  }
  bool armed() const { return _deadline.has_value(); }
  const std::optional<time::MonoTime>& deadline() const { return _deadline; }

 private:
  void fired() {
    if (!_deadline) return;
    if (_c._host.now() < *_deadline) {
      _timer->resetAt(*_deadline);
      return;
    }
    _deadline.reset();
    auto keep = _c.shared_from_this();
    (_c.*_onFire)();
  }

  Connection& _c;
  void (Connection::*_onFire)();
  std::optional<time::MonoTime> _deadline;
  std::unique_ptr<HostTimer> _timer;
};

Connection::Connection(ConnectionOwner& owner, TransportEndpointId id, std::uint32_t receiveWindowHint)
    : _owner(owner),
      _host(owner.host()),
      _settings(owner.settings()),
      _id(std::move(id)),
      _socket(std::make_shared<SocketState>()),
      _memory(_host.openMemoryAccount()),
      _ooo(_settings.maxOutOfOrderRanges),
      _rtt(RttEstimator::Limits{_settings.initialRto, _settings.minRto, _settings.maxRto}),
      _cc(536),
      _keepAlive(_settings.keepAlive) {
  _socket->rxCapacity = std::clamp(_settings.receiveBuffer, _settings.minReceiveBuffer, _settings.maxReceiveBuffer);
  _socket->txCapacity = std::clamp(_settings.sendBuffer, _settings.minSendBuffer, _settings.maxSendBuffer);
  _offeredShift = _settings.windowScaling ? scaleFor(std::max<std::size_t>(_settings.maxReceiveBuffer, receiveWindowHint)) : 0;
  _tsOffset = _host.random32();
  _rexmitTimer = std::make_unique<LazyTimer>(*this, &Connection::onRetransmitTimer);
  _persistTimer = std::make_unique<LazyTimer>(*this, &Connection::onPersistTimer);
  _keepAliveTimer = std::make_unique<LazyTimer>(*this, &Connection::onKeepAliveTimer);
  _delayedAckTimer = std::make_unique<LazyTimer>(*this, &Connection::onDelayedAckTimer);
  _lingerTimer = std::make_unique<LazyTimer>(*this, &Connection::onLingerTimer);
  _reorderTimer = std::make_unique<LazyTimer>(*this, &Connection::onReorderTimer);
  _probeTimer = std::make_unique<LazyTimer>(*this, &Connection::onProbeTimer);
}

Connection::~Connection() = default;

std::size_t Connection::receiveBufferSize() const {
  std::lock_guard lock(_socket->mutex);
  return _socket->rxCapacity;
}

std::uint32_t Connection::localMss() const {
  const std::size_t ipHeader = _id.isV6() ? kIpv6Header : kIpv4MinHeader;
  const std::size_t mtu = _host.mtu(_id);
  const std::size_t floor = ipHeader + kHeaderBytes + 64;
  return static_cast<std::uint32_t>(std::max(mtu, floor) - ipHeader - kHeaderBytes);
}

bool Connection::synchronized() const {
  switch (_state) {
    case TcpState::established:
    case TcpState::finWait1:
    case TcpState::finWait2:
    case TcpState::closeWait:
    case TcpState::closing:
    case TcpState::lastAck:
      return true;
    default:
      return false;
  }
}

std::uint32_t Connection::tsNow() const {
  const auto ms = duration_cast<milliseconds>(_host.now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(ms) + _tsOffset;
}

std::uint32_t Connection::dataEnd() const {
  std::lock_guard lock(_socket->mutex);
  return _txBase + static_cast<std::uint32_t>(_socket->tx.size());
}

// ---- Handshake ------------------------------------------------------------------------

void Connection::acceptSyn(const SynInfo& syn) {
  _passive = true;
  _irs = syn.seq;
  _rcvNxt = syn.seq + 1;
  _lastAckSent = _rcvNxt;
  _iss = _host.random32();
  _sndUna = _sndNxt = _sndMax = _iss;
  _sndWnd = syn.window;
  _maxSndWnd = _sndWnd;
  _sndWl1 = syn.seq;
  applySynOptions(syn.options);
  _state = TcpState::synReceived;
  _rttTiming = true;
  _rttSeq = _iss;
  _rttStart = _host.now();
  _host.counters().passiveOpens.add();
  sendSyn(true);
  _rexmitTimer->arm(_host.now() + _rtt.rto());
}

void Connection::connect() {
  _iss = _host.random32();
  _sndUna = _sndNxt = _sndMax = _iss;
  _state = TcpState::synSent;
  _host.counters().activeOpens.add();
  _rttTiming = true;
  _rttSeq = _iss;
  _rttStart = _host.now();
  sendSyn(false);
  _rexmitTimer->arm(_host.now() + _rtt.rto());
}

void Connection::applySynOptions(const TcpOptions& peer) {
  const std::uint32_t defaultMss = _id.isV6() ? 1220 : 536;
  _sndMss = std::min<std::uint32_t>(peer.mss.value_or(defaultMss), localMss());
  _sndMss = std::max<std::uint32_t>(_sndMss, 64);
  // Scaling holds both ways or not at all (RFC 7323 2.2): the peer's SYN must carry it.
  _scaleOk = _settings.windowScaling && peer.windowScale.has_value();
  if (_scaleOk) {
    _sndShift = *peer.windowScale;
    _rcvShift = _offeredShift;
  } else {
    _sndShift = 0;
    _rcvShift = 0;
  }
  _sackOk = _settings.sack && peer.sackPermitted;
  _tsOk = _settings.timestamps && peer.timestamps.has_value();
  if (_tsOk) _tsRecent = peer.timestamps->value;
  _cc.setMss(maxPayload(false), true);
}

void Connection::sendSyn(bool withAck) {
  TcpOptions o;
  o.mss = static_cast<std::uint16_t>(std::min<std::uint32_t>(localMss(), 65535));
  if (withAck) {
    // Answer only what the peer offered.
    if (_scaleOk) o.windowScale = _rcvShift;
    o.sackPermitted = _sackOk;
    if (_tsOk) o.timestamps = Timestamps{tsNow(), _tsRecent};
  } else {
    if (_settings.windowScaling) o.windowScale = _offeredShift;
    o.sackPermitted = _settings.sack;
    if (_settings.timestamps) o.timestamps = Timestamps{tsNow(), 0};
  }
  // A SYN the link refused goes again once it has room (onLinkWritable), else with the timer.
  _synHeld = !transmit(_iss, withAck ? (flag::syn | flag::ack) : flag::syn, 0, o, true);
  _sndNxt = _iss + 1;
  if (seq::gt(_sndNxt, _sndMax)) _sndMax = _sndNxt;
}

void Connection::handleSynSent(const TcpSegment& s) {
  const auto& h = s.header;
  if (h.has(flag::ack) && !(seq::gt(h.ack, _iss) && seq::le(h.ack, _sndMax))) {
    if (!h.has(flag::rst)) sendReset(h.ack, false);
    return;
  }
  if (h.has(flag::rst)) {
    if (h.has(flag::ack)) {
      fail(refusedError());
      finish(std::nullopt);
    }
    return;
  }
  if (!h.has(flag::syn)) return;
  _irs = h.seq;
  _rcvNxt = h.seq + 1;
  _lastAckSent = _rcvNxt;
  applySynOptions(s.options);
  _sndWnd = h.window;
  _maxSndWnd = _sndWnd;
  _sndWl1 = h.seq;
  _sndWl2 = h.ack;
  if (h.has(flag::ack)) {
    if (_rttTiming && _retries == 0) _rtt.addSample(_host.now() - _rttStart);
    _rttTiming = false;
    _sndUna = h.ack;
    _retries = 0;
    _rexmitTimer->stop();
    establish();
    sendAck();
    output();
  } else {
    // Simultaneous open.
    _state = TcpState::synReceived;
    sendSyn(true);
  }
}

void Connection::establish() {
  _state = _finPending ? TcpState::finWait1 : TcpState::established;
  _txBase = _iss + 1;
  if (_finPending) _finSeq = dataEnd();
  _growStart = _host.now();
  {
    std::lock_guard lock(_socket->mutex);
    _growConsumed = _socket->rxConsumed;
    if (_socket->phase == SocketState::Phase::connecting) _socket->phase = SocketState::Phase::established;
    _socket->wakeAll();
  }
  armKeepAlive();
}

// ---- Inbound ---------------------------------------------------------------------------

void Connection::onSegment(const TcpSegment& s) {
  if (_ended) return;
  auto keep = shared_from_this();
  const auto& h = s.header;
  if (h.has(flag::ack)) _persistProbes = 0;
  _keepAliveProbes = 0;
  if (_state == TcpState::synSent) {
    handleSynSent(s);
    syncMemory();
    return;
  }
  // A retransmitted SYN while our SYN-ACK is unanswered: send the SYN-ACK again.
  if (_state == TcpState::synReceived && h.has(flag::syn) && !h.has(flag::ack) && h.seq == _irs) {
    _host.counters().retransmits.add();
    sendSyn(true);
    return;
  }
  // PAWS (RFC 7323 5): an older timestamp marks an old duplicate.
  if (_tsOk && s.options.timestamps && !h.has(flag::rst) && seq::lt(s.options.timestamps->value, _tsRecent)) {
    sendAck();
    return;
  }
  if (!acceptable(s)) {
    if (!h.has(flag::rst)) sendAck();
    return;
  }
  if (h.has(flag::rst)) {
    handleReset(s);
    return;
  }
  if (h.has(flag::syn)) {
    // A SYN inside the window of a synchronized connection: challenge ACK (RFC 5961 4).
    sendAck();
    return;
  }
  if (!h.has(flag::ack)) return;
  if (!handleAck(s) || _ended) return;
  if (_tsOk && s.options.timestamps && seq::le(h.seq, _lastAckSent)) _tsRecent = s.options.timestamps->value;
  handleData(s);
  if (_ended) return;
  armKeepAlive();
  output();
  flushAck();
  syncMemory();
}

bool Connection::acceptable(const TcpSegment& s) const {
  const std::uint32_t wnd = seq::gt(_rcvAdvertisedEdge, _rcvNxt) ? _rcvAdvertisedEdge - _rcvNxt : 0;
  const std::uint32_t len = s.seqLength();
  const std::uint32_t sq = s.header.seq;
  if (len == 0) return wnd == 0 ? sq == _rcvNxt : seq::inWindow(sq, _rcvNxt, wnd);
  if (wnd == 0) return sq == _rcvNxt;  // a probe: its ACK counts, its byte does not
  return seq::inWindow(sq, _rcvNxt, wnd) || seq::inWindow(sq + len - 1, _rcvNxt, wnd);
}

void Connection::handleReset(const TcpSegment& s) {
  // RFC 5961 3: only a RST at exactly rcv.nxt ends the connection; one elsewhere in the
  // window gets a challenge ACK, so that a blind attacker must guess the exact number.
  if (s.header.seq != _rcvNxt) {
    sendAck();
    return;
  }
  if (_state == TcpState::established || _state == TcpState::closeWait) _host.counters().establishedResets.add();
  fail(_state == TcpState::synReceived && _passive ? refusedError() : resetError());
  finish(std::nullopt);
}

bool Connection::handleAck(const TcpSegment& s) {
  const auto& h = s.header;
  if (_state == TcpState::synReceived) {
    if (!(seq::gt(h.ack, _sndUna) && seq::le(h.ack, _sndMax))) {
      sendReset(h.ack, false);
      return false;
    }
    if (_rttTiming && _retries == 0 && !_tsOk) _rtt.addSample(_host.now() - _rttStart);
    _rttTiming = false;
    establish();
    _sndWl1 = h.seq - 1;  // force the window update below
  }
  if (seq::gt(h.ack, _sndMax)) {
    sendAck();
    return false;
  }
  if (seq::lt(h.ack, _sndUna)) {
    // An old ACK: it may still carry a window update.
    updateSendWindow(s);
    return true;
  }
  const std::uint32_t acked = h.ack - _sndUna;
  bool partial = false;
  if (acked > 0) {
    partial = handleNewAck(s, acked);
    if (_ended) return false;
  }
  const std::uint64_t sackedBefore = _rq.sackedBytes();
  const std::uint64_t reported = takeSackBlocks(s);
  const std::uint64_t newlySacked = _rq.sackedBytes() - sackedBefore;
  bool duplicate = false;
  if (acked == 0) {
    // Without SACK only an ACK that repeats the window counts as a duplicate (a window
    // update is no news of loss). With SACK an ACK is one when it reports octets not
    // SACKed before, whatever its window, and only then (RFC 6675 section 2): receivers
    // that grow their window on every ACK would otherwise never start fast retransmit,
    // and a repeated window update would pass for news of a loss.
    const bool sameWindow = (std::uint32_t{h.window} << _sndShift) == _sndWnd;
    const bool news = _sackOk ? reported > 0 : sameWindow;
    duplicate = s.payload.empty() && !h.has(flag::fin) && news && _sndMax != _sndUna;
    if (duplicate) ++_dupAcks;
  }
  detectLosses(s, acked, newlySacked, duplicate, partial);
  updateSendWindow(s);
  return true;
}

bool Connection::handleNewAck(const TcpSegment& s, std::uint32_t acked) {
  const std::uint32_t ack = s.header.ack;
  std::uint32_t bytes = acked;
  if (seq::le(_sndUna, _iss)) --bytes;  // the SYN
  const bool finAcked = _finPending && seq::gt(ack, _finSeq);
  if (finAcked) --bytes;
  {
    std::lock_guard lock(_socket->mutex);
    const std::size_t n = std::min<std::size_t>(bytes, _socket->tx.size());
    _socket->tx.pop(n);
    _txBase += static_cast<std::uint32_t>(n);
    if (n > 0) _socket->writers.wakeAll();
  }
  // One time for every entry the ACK covers: they are delivered at the same moment.
  const time::MonoTime at = _host.now();
  _rq.acknowledge(ack, [&](const RetransmitQueue::Entry& e) { delivered(e, s, false, at); });
  _sndUna = ack;
  if (seq::lt(_sndNxt, _sndUna)) _sndNxt = _sndUna;
  sampleRtt(s);
  _retries = 0;
  _dupAcks = 0;
  const bool partial = _cc.onAck(acked, ack);
  if (_sndUna == _sndMax) {
    _rexmitTimer->stop();
  } else {
    armRetransmit();
  }
  resizeSendBuffer();
  if (finAcked) {
    switch (_state) {
      case TcpState::finWait1:
        _state = TcpState::finWait2;
        if (_orphan) _lingerTimer->arm(_host.now() + _settings.finWait2Timeout);
        break;
      case TcpState::closing:
        enterTimeWait();
        break;
      case TcpState::lastAck:
        finish(std::nullopt);
        break;
      default:
        break;
    }
  }
  return partial;
}

void Connection::delivered(const RetransmitQueue::Entry& e, const TcpSegment& s, bool bySack, time::MonoTime at) {
  // The echo of a cumulative ACK for the latest copy is at least that copy's timestamp.
  // (A SACK tells nothing by its echo: the receiver echoes the segment that last moved
  // its cumulative ACK, RFC 7323 section 4.3.)
  bool earlierCopy = false;
  if (!bySack && _tsOk && s.options.timestamps && e.everResent) {
    const auto sentMs = duration_cast<milliseconds>(e.sentAt.time_since_epoch()).count();
    const std::uint32_t sentTs = static_cast<std::uint32_t>(sentMs) + _tsOffset;
    earlierCopy = seq::lt(s.options.timestamps->echo, sentTs);
  }
  _rack.onDelivered(e, at, earlierCopy);
}

std::uint64_t Connection::takeSackBlocks(const TcpSegment& s) {
  if (!_sackOk) return 0;
  const std::uint64_t reported = _sacked.update(_sndUna, _sndMax, s.options.sack);
  if (reported > 0) {
    // Each block lies within a range of the scoreboard; every entry that range covers
    // now counts as held (a block may join ranges that were each too short for one).
    const time::MonoTime at = _host.now();
    for (const auto& b : s.options.sack) {
      for (const auto& r : _sacked.ranges()) {
        if (seq::ge(b.start, r.start) && seq::lt(b.start, r.end)) {
          _rq.sack(r.start, r.end, [&](const RetransmitQueue::Entry& e) { delivered(e, s, true, at); });
          break;
        }
      }
    }
  }
  return reported;
}

void Connection::detectLosses(const TcpSegment& s, std::uint32_t acked, std::uint64_t newlySacked, bool duplicate,
                              bool partial) {
  const auto& h = s.header;
  if (_tlp.outstanding()) {
    TailLossProbe::Ack a;
    a.ack = h.ack;
    a.advancesUna = acked > 0;
    a.sackNews = newlySacked > 0;
    // A D-SACK: the first block at or below the cumulative ACK, or inside the second.
    const auto& b = s.options.sack;
    a.duplicateReported = !b.empty() && (seq::le(b[0].end, h.ack) ||
                                         (b.size() > 1 && seq::ge(b[0].start, b[1].start) && seq::le(b[0].end, b[1].end)));
    if (_tlp.onAck(a)) _cc.reduceOnce(flight(), _sndMax);
  }
  std::uint64_t deliveredBytes = std::uint64_t{acked} + newlySacked;
  if (!_sackOk && !_rq.empty()) {
    // Without SACK the third duplicate ACK deems the first segment lost (when it may start
    // a recovery: not for data sent before the last one, RFC 6582), and so does each
    // partial ACK of NewReno's recovery. Each duplicate tells of a segment delivered.
    if (duplicate) deliveredBytes += _sndMss;
    const bool thirdDuplicate = duplicate && _dupAcks >= 3 && _cc.mayEnterRecovery(_sndUna);
    if ((thirdDuplicate || partial) && _rq.markLost(_rq.entries().front())) {
      _host.counters().segmentsDeemedLost.add();
    }
  }
  runLossDetection();
  enterRecoveryOnLoss();
  if (_cc.inRecovery()) {
    _cc.onRecoveryProgress(static_cast<std::uint32_t>(std::min<std::uint64_t>(deliveredBytes, 1u << 30)),
                           static_cast<std::uint32_t>(pipe()));
  }
}

void Connection::runLossDetection() {
  if (!_sackOk || _rq.empty()) {
    _reorderTimer->stop();
    return;
  }
  const auto now = _host.now();
  const auto result = _rack.detectLoss(_rq, now, _rtt.srtt(), _cc.inLossRecovery(_sndUna));
  if (result.marked > 0) _host.counters().segmentsDeemedLost.add(result.marked);
  if (result.retransmissionsLost > 0) _host.counters().lostRetransmits.add(result.retransmissionsLost);
  if (result.wait > time::Duration::zero()) {
    _reorderTimer->arm(now + result.wait);
  } else {
    _reorderTimer->stop();
  }
}

void Connection::enterRecoveryOnLoss() {
  if (_rq.lostBytes() == 0 || _cc.inRecovery() || !_cc.mayEnterRecovery(_sndUna)) return;
  _cc.enterRecovery(flight(), _sndMax);
  _host.counters().fastRetransmits.add();
  // The probe is moot once recovery repairs the tail.
  _tlp.clear();
}

void Connection::updateSendWindow(const TcpSegment& s) {
  const auto& h = s.header;
  if (seq::lt(_sndWl1, h.seq) || (_sndWl1 == h.seq && seq::le(_sndWl2, h.ack))) {
    _sndWnd = std::uint32_t{h.window} << _sndShift;
    _maxSndWnd = std::max(_maxSndWnd, _sndWnd);
    _sndWl1 = h.seq;
    _sndWl2 = h.ack;
    if (_sndWnd > 0) {
      _persistTimer->stop();
      _persistBackoff = 0;
    }
  }
}

void Connection::sampleRtt(const TcpSegment& s) {
  if (_tsOk && s.options.timestamps && s.options.timestamps->echo != 0) {
    const std::uint32_t elapsed = tsNow() - s.options.timestamps->echo;
    if (elapsed < 600000) {
      _rtt.addSample(milliseconds(elapsed));
      _rack.onRttSample(milliseconds(elapsed), _host.now());
    }
    _rttTiming = false;
    return;
  }
  if (_rttTiming && seq::gt(s.header.ack, _rttSeq)) {
    _rtt.addSample(_host.now() - _rttStart);
    _rack.onRttSample(_host.now() - _rttStart, _host.now());
    _rttTiming = false;
  }
}

void Connection::handleData(const TcpSegment& s) {
  const auto& h = s.header;
  const bool takesData =
      _state == TcpState::established || _state == TcpState::finWait1 || _state == TcpState::finWait2;
  if (!takesData) return;
  std::span<const std::byte> payload = s.payload;
  std::uint32_t sq = h.seq;
  bool fin = h.has(flag::fin);
  if (seq::lt(sq, _rcvNxt)) {
    const std::uint32_t skip = _rcvNxt - sq;
    _ackNow = true;  // a duplicate: the peer missed our ACK
    if (skip >= payload.size()) {
      // All old; a FIN right behind the payload is new only when it sits at rcv.nxt.
      if (skip > payload.size()) fin = false;
      payload = {};
    } else {
      payload = payload.subspan(skip);
    }
    sq = _rcvNxt;
  }
  const std::uint32_t edge = seq::gt(_rcvAdvertisedEdge, _rcvNxt) ? _rcvAdvertisedEdge : _rcvNxt;
  if (!payload.empty()) {
    const std::uint32_t room = seq::lt(sq, edge) ? edge - sq : 0;
    if (payload.size() > room) {
      payload = payload.first(room);
      fin = false;
      _ackNow = true;
    }
  }
  if (_orphan && !payload.empty()) {
    // Nobody will read this any more: tell the peer (RFC 9293 3.10.7.4).
    abortWithReset(runtime::closedError());
    return;
  }
  const std::uint64_t segmentOffset = _rcvOffset + (sq - _rcvNxt);
  const bool inOrder = sq == _rcvNxt;
  if (!payload.empty() && !inOrder && !_ooo.fits(_rcvOffset, segmentOffset, payload.size())) {
    // The out-of-order queue holds its most holes: the segment goes (its sender sends it
    // again) rather than let a peer that leaves a hole after every byte grow the queue.
    _host.counters().outOfOrderDropped.add();
    _ackNow = true;
    return;
  }
  // Out-of-order bytes cost a piece of the queue's bookkeeping too; syncMemory() brings
  // the charge to what the queue really holds.
  const std::size_t charge = payload.size() + (inOrder ? 0 : ReassemblyQueue::kPieceOverhead);
  if (!payload.empty() && !chargeReceived(charge)) {
    // The stack's memory limits are reached: drop the bytes (the peer sends them again)
    // and shut the window until memory is free again.
    _memoryPressure = true;
    _ackNow = true;
    return;
  }
  if (!payload.empty()) {
    _charged += charge;
    if (inOrder) {
      const bool hadHole = !_ooo.empty();
      std::size_t moved = payload.size();
      {
        std::lock_guard lock(_socket->mutex);
        if (adoptable(s, payload)) {
          // The bytes stay in the received packet's block until the reader takes them.
          _socket->rx.adopt(s.packet->takeStorage(), payload);
          _host.counters().bytesKeptInPlace.add(payload.size());
        } else {
          _socket->rx.append(payload);
        }
        moved += _ooo.take(_rcvOffset + payload.size(),
                           [&](std::span<const std::byte> part) { _socket->rx.append(part); });
        _socket->readers.wakeAll();
      }
      _rcvNxt += static_cast<std::uint32_t>(moved);
      _rcvOffset += moved;
      // Every second segment, two full segments' worth of data (a coalesced segment counts
      // by its bytes), and a segment that fills a hole are acknowledged at once.
      _ackPending = true;
      _bytesUnacked += moved;
      if (++_segmentsUnacked >= 2 || _bytesUnacked >= 2 * std::size_t{_sndMss} || hadHole) _ackNow = true;
    } else {
      _ooo.insert(_rcvOffset, segmentOffset, payload);
      _ackNow = true;  // a duplicate ACK with SACK blocks tells the sender at once
    }
  }
  if (fin) {
    const std::uint64_t finOffset = segmentOffset + payload.size();
    if (finOffset == _rcvOffset) {
      handleFin();
    } else if (finOffset > _rcvOffset) {
      _finOffset = finOffset;
      _ackNow = true;
    }
  }
  if (!_finReceived && _finOffset && *_finOffset == _rcvOffset) handleFin();
  if (_ended) return;
  growReceiveBuffer();
}

bool Connection::adoptable(const TcpSegment& s, std::span<const std::byte> payload) {
  // Only a block the accepted bytes fill at least half of is kept: small segments (and
  // what a window cut short) are copied, so that what the queue holds stays within twice
  // the bytes it counts.
  return s.packet != nullptr && !s.packet->empty() && payload.size() * 2 >= s.packet->footprint();
}

void Connection::handleFin() {
  if (_finReceived) return;
  _finReceived = true;
  _finOffset.reset();
  _rcvNxt += 1;
  _ooo.clear();
  {
    std::lock_guard lock(_socket->mutex);
    _socket->rxEnded = true;
    _socket->readers.wakeAll();
  }
  _ackNow = true;
  switch (_state) {
    case TcpState::established:
      _state = TcpState::closeWait;
      break;
    case TcpState::finWait1:
      _state = TcpState::closing;
      break;
    case TcpState::finWait2:
      enterTimeWait();
      break;
    default:
      break;
  }
}

// ---- Output ----------------------------------------------------------------------------

TcpOptions Connection::segmentOptions(bool withSack) const {
  TcpOptions o;
  if (_tsOk) o.timestamps = Timestamps{tsNow(), _tsRecent};
  if (withSack && _sackOk && !_ooo.empty()) {
    const std::size_t limit = _tsOk ? 3 : 4;
    for (const auto& r : _ooo.sackRanges(limit)) {
      o.sack.push_back({_rcvNxt + static_cast<std::uint32_t>(r.start - _rcvOffset),
                        _rcvNxt + static_cast<std::uint32_t>(r.end - _rcvOffset)});
    }
  }
  return o;
}

std::uint32_t Connection::maxPayload(bool withSack) const { return payloadRoom(segmentOptions(withSack)); }

std::uint32_t Connection::payloadRoom(const TcpOptions& options) const {
  const std::size_t opts = optionsLength(options);
  return _sndMss > opts + 1 ? static_cast<std::uint32_t>(_sndMss - opts) : 1;
}

std::uint32_t Connection::largestPayload(std::uint32_t mss) const {
  const std::size_t largest = _host.largestSegment(_id);
  const std::size_t options = _sndMss - std::min<std::size_t>(_sndMss, mss);
  const std::size_t headers = (_id.localAddress.isV4() ? kIpv4MinHeader : kIpv6Header) + kHeaderBytes + options;
  if (largest <= headers) return mss;
  // Whole slices only, and no more of them than the retransmit queue has entries for.
  const std::size_t room = RetransmitQueue::kMaxEntries > _rq.size() ? RetransmitQueue::kMaxEntries - _rq.size() : 1;
  const std::size_t slices = std::min((largest - headers) / mss, room);
  return static_cast<std::uint32_t>(std::max<std::size_t>(slices, 1) * mss);
}

bool Connection::chargeReceived(std::size_t bytes) {
  if (_memory->tryCharge(bytes)) return true;
  syncMemory();  // what the application read meanwhile is given back first
  return _memory->tryCharge(bytes);
}

void Connection::relieveMemoryPressure() {
  if (!_memoryPressure) return;
  syncMemory();
  // Room for one more segment means the window may open again.
  if (_memory->tryCharge(_sndMss)) {
    _memory->release(_sndMss);
    _memoryPressure = false;
  }
}

std::uint16_t Connection::windowField(bool syn) {
  relieveMemoryPressure();
  std::lock_guard lock(_socket->mutex);
  const std::size_t cap = _socket->rxCapacity;
  std::size_t free = _memoryPressure ? 0 : _socket->rxFree();
  // Receiver silly-window avoidance: no window below min(buffer/2, MSS) is offered.
  if (free < std::min<std::size_t>(cap / 2, _sndMss)) free = 0;
  if (syn) {
    const std::size_t w = std::min<std::size_t>(free, 65535);
    _rcvAdvertisedEdge = _rcvNxt + static_cast<std::uint32_t>(w);
    _socket->advertisedWindow = w;
    _socket->windowEdge = _socket->rxConsumed + _socket->rx.size() + w;
    return static_cast<std::uint16_t>(w);
  }
  // Never move the right edge back (RFC 9293 3.8.6.2.2).
  const std::size_t promised = seq::gt(_rcvAdvertisedEdge, _rcvNxt) ? _rcvAdvertisedEdge - _rcvNxt : 0;
  const std::size_t unit = std::size_t{1} << _rcvShift;
  std::size_t field = std::max(free >> _rcvShift, (promised + unit - 1) >> _rcvShift);
  field = std::min<std::size_t>(field, 65535);
  const std::size_t advertised = field << _rcvShift;
  const std::uint32_t edge = _rcvNxt + static_cast<std::uint32_t>(advertised);
  if (seq::gt(edge, _rcvAdvertisedEdge)) _rcvAdvertisedEdge = edge;
  _socket->advertisedWindow = advertised;
  _socket->windowEdge = _socket->rxConsumed + _socket->rx.size() + advertised;
  _socket->windowUpdateStep = std::max<std::size_t>(1, std::min<std::size_t>(cap / 2, 2 * std::size_t{_sndMss}));
  _socket->windowUpdatePosted = false;
  return static_cast<std::uint16_t>(field);
}

bool Connection::transmit(std::uint32_t sq, std::uint8_t flags, std::size_t payloadSize, const TcpOptions& options,
                          bool syn, std::uint32_t sliceSize) {
  TcpHeader h;
  h.sourcePort = _id.localPort;
  h.destinationPort = _id.remotePort;
  h.seq = sq;
  h.flags = flags;
  if (flags & flag::ack) h.ack = _rcvNxt;
  h.window = (flags & flag::rst) ? 0 : windowField(syn);
  const bool large = sliceSize != 0 && payloadSize > sliceSize;
  // A large segment's payload stays where it lies in the send queue (the device copies it
  // from there); a small one's is copied behind its header, where its checksum is summed.
  PacketBuffer segment = buildSegmentHeader(h, options, large ? 0 : payloadSize);
  if (large) {
    // A large segment: the link's device cuts it into slices of the MSS and sums each.
    PacketOffload facts;
    facts.gso = _id.localAddress.isV4() ? GsoType::tcpV4 : GsoType::tcpV6;
    facts.gsoSize = static_cast<std::uint16_t>(sliceSize);
    facts.needsChecksum = true;
    facts.checksumStart = 0;
    facts.checksumOffset = static_cast<std::uint16_t>(kChecksumOffset);
    segment.setOffload(facts);
  }
  if (payloadSize > 0) {
    std::lock_guard lock(_socket->mutex);
    if (large) {
      _socket->tx.shareOut(sq - _txBase, payloadSize, segment);
      // The device reads the queue's bytes from now on, where this thread read them before.
      _socket->tx.streamAppends(true);
    } else {
      _socket->tx.copyOut(sq - _txBase, segment.bytes().last(payloadSize));
    }
  }
  if (!_host.send(_id, std::move(segment))) {
    // The link's queue is full: nothing went. The caller keeps what it meant to send, and
    // the connection sends it (and the ACK it owes) once the link has room.
    _host.counters().linkWaits.add();
    if (flags & flag::ack) _ackNow = true;
    waitForLink();
    return false;
  }
  _host.counters().segmentsSent.add();
  if (large) _host.counters().largeSegmentsSent.add();
  if (flags & flag::rst) _host.counters().resetsSent.add();
  if (flags & flag::ack) ackSent();
  return true;
}

void Connection::waitForLink() {
  if (_linkWaiting) return;
  _linkWaiting = true;
  std::weak_ptr<Connection> weak = weak_from_this();
  _host.whenWritable([weak] {
    if (auto c = weak.lock()) c->onLinkWritable();
  });
}

void Connection::onLinkWritable() {
  _linkWaiting = false;
  if (_ended) return;
  auto keep = shared_from_this();
  if (_synHeld && (_state == TcpState::synSent || _state == TcpState::synReceived)) {
    sendSyn(_state == TcpState::synReceived);
    return;
  }
  if (!synchronized()) return;
  output();
  flushAck();
  syncMemory();
}

void Connection::sendHeldAck() {
  if (!_ackHeld) return;
  _ackHeld = false;
  flushAck();
}

void Connection::ackSent() {
  _lastAckSent = _rcvNxt;
  _segmentsUnacked = 0;
  _bytesUnacked = 0;
  _ackNow = false;
  _ackPending = false;
  _delayedAckTimer->stop();
}

void Connection::flushAck() {
  if (_ended) return;
  if (_ackNow || (_ackPending && _settings.delayedAck == time::Duration::zero())) {
    // With a hole the ACK goes at once: each out-of-order segment's duplicate ACK and its
    // SACK blocks tell the sender of the loss.
    if (_ooo.empty() && _host.inInboundBatch()) {
      if (_ackHeld) return;
      if (_owner.holdAckToBatchEnd(shared_from_this())) {
        _ackHeld = true;
        return;
      }
    }
    sendAck();
  } else if (_ackPending && !_delayedAckTimer->armed()) {
    _delayedAckTimer->arm(_host.now() + _settings.delayedAck);
  }
}

void Connection::sendControl(std::uint32_t sq, std::uint8_t flags) {
  transmit(sq, flags, 0, segmentOptions(true), false);
}

void Connection::sendReset(std::uint32_t sq, bool withAck) {
  transmit(sq, withAck ? (flag::rst | flag::ack) : flag::rst, 0, TcpOptions{}, false);
}

std::optional<std::uint32_t> Connection::sendRange(std::uint32_t sq, std::uint32_t len, bool retransmission) {
  const TcpOptions options = segmentOptions(true);
  const std::uint32_t mss = payloadRoom(options);
  std::uint32_t n;
  std::uint32_t end;
  {
    std::lock_guard lock(_socket->mutex);
    const std::size_t from = sq - _txBase;
    n = static_cast<std::uint32_t>(std::min<std::size_t>(len, _socket->tx.size() > from ? _socket->tx.size() - from : 0));
    end = _txBase + static_cast<std::uint32_t>(_socket->tx.size());
  }
  const std::uint32_t after = sq + n;
  std::uint8_t flags = flag::ack;
  if (n > 0 && after == end) flags |= flag::psh;
  const bool withFin = _finPending && after == _finSeq;
  if (withFin) flags |= flag::fin;
  if (!transmit(sq, flags, n, options, false, mss)) return std::nullopt;
  // One time for the whole range: a large segment's slices leave together.
  const time::MonoTime sentAt = _host.now();
  if (!retransmission && !_rttTiming && n > 0) {
    _rttTiming = true;
    _rttSeq = sq;
    _rttStart = sentAt;
  }
  if (retransmission) {
    _host.counters().retransmits.add();
    if (_rttTiming && seq::le(sq, _rttSeq)) _rttTiming = false;
  }
  const std::uint32_t next = after + (withFin ? 1 : 0);
  if (next != sq) {
    if (retransmission) {
      _rq.resent(sq, next, sentAt);
    } else {
      // A large segment is kept as the slices the receiver gets, so that SACKs, losses
      // and retransmissions deal in them as in segments sent one by one.
      for (std::uint32_t start = sq; start != next;) {
        const std::uint32_t end = after - start > mss ? start + mss : next;
        _rq.sent(start, end, sentAt);
        start = end;
      }
    }
    _cc.onSent(next - sq);
  }
  if (seq::gt(next, _sndMax)) _sndMax = next;
  return next;
}

std::uint64_t Connection::pipe() const {
  std::uint64_t p = _rq.pipe();
  if (!_sackOk && _dupAcks > 0 && _rq.size() > 1) {
    // Each duplicate ACK tells of one segment that left the network (at most all but the
    // first, which is the one missing).
    const std::uint64_t left = std::uint64_t{std::min<std::size_t>(static_cast<std::size_t>(_dupAcks), _rq.size() - 1)} * _sndMss;
    p = p > left ? p - left : 0;
  }
  return p;
}

bool Connection::resend(RetransmitQueue::Entry& e) {
  // The FIN's sequence number is no byte of the queue; sendRange adds it when it follows.
  const std::uint32_t dataEndSeq = (_finPending && seq::gt(e.end, _finSeq)) ? _finSeq : e.end;
  std::uint32_t len = seq::gt(dataEndSeq, e.start) ? dataEndSeq - e.start : 0;
  len = std::min(len, maxPayload(true));
  return sendRange(e.start, len, true).has_value();
}

void Connection::output() {
  // While the link is full the connection waits its turn (onLinkWritable).
  if (_ended || !synchronized() || _linkWaiting) return;
  {
    std::lock_guard lock(_socket->mutex);
    _socket->sendPosted = false;
  }
  const std::uint32_t end = dataEnd();
  const std::uint32_t wndEdge = _sndUna + _sndWnd;
  for (;;) {
    // Send while less than the congestion window is in the network (RFC 6675's pipe):
    // segments deemed lost first, then new data. SACKed segments (and, without SACK,
    // duplicate ACKs) leave room, so the first duplicate ACKs already let new data go
    // (limited transmit) and a small window still gathers the ACKs that find a loss.
    const std::uint64_t inFlight = pipe();
    const std::uint32_t cwnd = _cc.cwnd();
    if (inFlight >= cwnd) break;
    const std::uint32_t cwndRoom = static_cast<std::uint32_t>(cwnd - inFlight);
    if (auto* lost = _rq.nextToResend()) {
      // Within the window the receiver offered (a lost first segment always goes).
      if (lost->start != _sndUna && !seq::lt(lost->start, wndEdge)) break;
      if (!resend(*lost)) break;
      continue;
    }
    if (!seq::lt(_sndNxt, end) || _rq.full()) break;
    const std::uint32_t avail = end - _sndNxt;
    const std::uint32_t wndRoom = seq::lt(_sndNxt, wndEdge) ? wndEdge - _sndNxt : 0;
    const std::uint32_t mss = maxPayload(true);
    // In recovery the rate reduction counts whole segments; otherwise the window is exact.
    // Where the link cuts large segments itself, one segment carries many slices.
    const std::uint32_t most = _cc.inRecovery() ? mss : largestPayload(mss);
    std::uint32_t len = std::min({avail, wndRoom, most, _cc.inRecovery() ? mss : cwndRoom});
    if (len == 0) break;
    // Sender silly-window avoidance: a short segment goes only when it is all there is or
    // the window is at least half the largest the peer offered.
    if (len < avail && len < mss && len < _maxSndWnd / 2) break;
    // A large segment ends on a whole slice unless it carries the last bytes: the short
    // rest is a segment of its own, which the rule above judges.
    if (len > mss && len < avail) len -= len % mss;
    const auto next = sendRange(_sndNxt, len, false);
    if (!next) break;
    _sndNxt = *next;
  }
  // The FIN follows the last byte (it takes no room in any window).
  if (!_linkWaiting && _finPending && _sndNxt == _finSeq && !seq::lt(_sndNxt, end)) {
    if (const auto next = sendRange(_finSeq, 0, false)) _sndNxt = *next;
  }
  if (_sndMax != _sndUna && !_rexmitTimer->armed()) armRetransmit();
  scheduleProbe();
  // Data waits with nothing in flight: the window is shut, or too small for the silly-
  // window rule. The persist timer then probes it, or sends what fits after all.
  const bool unsent = seq::lt(_sndNxt, end);
  if (unsent && _sndMax == _sndUna) {
    if (!_persistTimer->armed()) _persistTimer->arm(_host.now() + _rtt.rto());
  }
}

// ---- Timers ----------------------------------------------------------------------------

void Connection::armRetransmit() { _rexmitTimer->arm(_host.now() + _rtt.rto()); }

void Connection::armKeepAlive() {
  if (_keepAlive.enabled && synchronized()) {
    _keepAliveTimer->arm(_host.now() + _keepAlive.idle);
  } else {
    _keepAliveTimer->stop();
  }
}

void Connection::setKeepAlive(const KeepAlive& keepAlive) {
  _keepAlive = keepAlive;
  _keepAliveProbes = 0;
  armKeepAlive();
}

void Connection::onRetransmitTimer() {
  if (_ended) return;
  if (_state == TcpState::synSent || _state == TcpState::synReceived) {
    _host.counters().rtoTimeouts.add();
    if (++_retries > _settings.synRetransmits) {
      fail(timedOutError());
      finish(std::nullopt);
      return;
    }
    _rtt.backOff();
    _rttTiming = false;
    sendSyn(_state == TcpState::synReceived);
    if (!_synHeld) _host.counters().retransmits.add();
    armRetransmit();
    return;
  }
  if (_sndUna == _sndMax) return;
  _host.counters().rtoTimeouts.add();
  if (++_retries > _settings.maxRetransmits) {
    abortWithReset(timedOutError());
    return;
  }
  _rtt.backOff();
  _cc.onTimeout(flight(), _sndMax);
  // The receiver may have dropped what it SACKed (RFC 6675 section 5.1): forget it. What
  // went a round trip ago is lost, the first segment in any case.
  _sacked.clear();
  _rq.clearSacks();
  _rack.markLostOnTimeout(_rq, _host.now(), _rtt.srtt());
  _dupAcks = 0;
  _rttTiming = false;
  _tlp.clear();
  _probeTimer->stop();
  _reorderTimer->stop();
  armRetransmit();
  if (_rq.empty()) return;
  const std::uint32_t end = dataEnd();
  if (seq::lt(_sndUna, end) && _sndWnd == 0) {
    // Data refused by a zero window is the persist timer's business: one byte goes anyway
    // so that a lost window update cannot stall the connection.
    sendRange(_sndUna, 1, true);
    return;
  }
  // The first segment goes again whatever is still presumed in the network; the rest
  // follows as the window grows back.
  if (_linkWaiting || !resend(_rq.entries().front())) return;
  output();
}

void Connection::onReorderTimer() {
  if (_ended || !synchronized()) return;
  runLossDetection();
  enterRecoveryOnLoss();
  if (_cc.inRecovery()) _cc.onRecoveryProgress(0, static_cast<std::uint32_t>(pipe()));
  output();
  syncMemory();
}

void Connection::scheduleProbe() {
  // Only while the flight is in order: SACKed segments, a recovery or a pending reordering
  // check leave the tail to the loss detection (and without SACK a probe could not tell).
  const bool eligible = _sackOk && synchronized() && !_rq.empty() && !_tlp.outstanding() &&
                        !_cc.inLossRecovery(_sndUna) && _rq.sackedSegments() == 0 && !_reorderTimer->armed();
  if (!eligible) {
    _probeTimer->stop();
    return;
  }
  std::optional<time::Duration> srtt;
  if (_rtt.hasSample()) srtt = _rtt.srtt();
  const auto at = _host.now() + TailLossProbe::timeout(srtt, _rq.size() == 1);
  // No earlier than the retransmission timer, the probe is moot.
  const auto& rto = _rexmitTimer->deadline();
  if (rto && at >= *rto) {
    _probeTimer->stop();
    return;
  }
  _probeTimer->arm(at);
}

void Connection::onProbeTimer() {
  if (_ended || !synchronized() || _rq.empty() || _tlp.outstanding() || _cc.inLossRecovery(_sndUna)) return;
  // SACKs that came meanwhile leave the tail to the loss detection; a full link holds the
  // flight back, and nothing of it is lost.
  if (_rq.sackedSegments() > 0 || _reorderTimer->armed() || _linkWaiting) return;
  // New data when there is some and the receiver's window takes it (it tells as much as a
  // retransmission and may be needed anyway); else the last segment again.
  const std::uint32_t end = dataEnd();
  const std::uint32_t wndEdge = _sndUna + _sndWnd;
  bool retransmission = true;
  if (seq::lt(_sndNxt, end) && seq::lt(_sndNxt, wndEdge) && !_rq.full()) {
    const std::uint32_t len = std::min({end - _sndNxt, wndEdge - _sndNxt, maxPayload(true)});
    const auto next = sendRange(_sndNxt, len, false);
    if (!next) return;
    _sndNxt = *next;
    retransmission = false;
  } else if (!resend(_rq.entries().back())) {
    return;
  }
  _tlp.sent(_sndMax, retransmission);
  _host.counters().tailLossProbes.add();
  armRetransmit();
  syncMemory();
}

void Connection::onPersistTimer() {
  if (_ended || !synchronized()) return;
  const std::uint32_t end = dataEnd();
  if (!seq::lt(_sndNxt, end) || _sndNxt != _sndUna) return;
  if (_sndWnd > 0) {
    // A small window that the silly-window rule left unused: send into it now (RFC 1122
    // 4.2.3.4's override).
    const std::uint32_t len = std::min({_sndWnd, end - _sndNxt, maxPayload(true)});
    if (const auto next = sendRange(_sndNxt, len, false)) _sndNxt = *next;
    armRetransmit();
    return;
  }
  // Unanswered probes end the connection; so do answered ones once nobody owns it any
  // more (an orphan must not be kept open for ever by a peer that never reads).
  if (++_persistProbes > _settings.maxRetransmits || (_orphan && _persistBackoff >= _settings.maxRetransmits)) {
    abortWithReset(timedOutError());
    return;
  }
  // A segment just below the window elicits an ACK that carries the current window. The
  // probes back off while the window stays shut, answered or not.
  sendControl(_sndUna - 1, flag::ack);
  ++_persistBackoff;
  auto interval = _rtt.rto();
  for (int i = 0; i < _persistBackoff && interval < _settings.maxPersistInterval; ++i) interval *= 2;
  _persistTimer->arm(_host.now() + std::min(interval, _settings.maxPersistInterval));
}

void Connection::onKeepAliveTimer() {
  if (_ended || !_keepAlive.enabled || !synchronized()) return;
  if (_keepAliveProbes >= _keepAlive.probes) {
    abortWithReset(timedOutError());
    return;
  }
  ++_keepAliveProbes;
  sendControl(_sndUna - 1, flag::ack);
  _keepAliveTimer->arm(_host.now() + _keepAlive.interval);
}

void Connection::onDelayedAckTimer() {
  if (_ended || !_ackPending) return;
  sendAck();
}

void Connection::onLingerTimer() {
  if (_ended || _state != TcpState::finWait2) return;
  finish(std::nullopt);
}

// ---- Application -----------------------------------------------------------------------

void Connection::onAppSend() {
  if (_ended) return;
  auto keep = shared_from_this();
  bool writeClosed;
  {
    std::lock_guard lock(_socket->mutex);
    _socket->sendPosted = false;
    writeClosed = _socket->writeClosed;
  }
  if (writeClosed) closeWrite();
  output();
  syncMemory();
}

void Connection::onAppRead() {
  if (_ended) return;
  auto keep = shared_from_this();
  growReceiveBuffer();
  if (synchronized() && !_finReceived) sendAck();
  syncMemory();
}

void Connection::onAppClose() {
  if (_ended) return;
  auto keep = shared_from_this();
  bool unread;
  {
    std::lock_guard lock(_socket->mutex);
    unread = !_socket->rx.empty();
  }
  if (unread || _state == TcpState::synSent || _state == TcpState::synReceived) {
    // Closing with unread data loses it: the peer must learn that (RFC 9293 3.10.4).
    abortWithReset(runtime::closedError());
    return;
  }
  _orphan = true;
  closeWrite();
  if (_state == TcpState::finWait2) _lingerTimer->arm(_host.now() + _settings.finWait2Timeout);
  output();
  syncMemory();
}

void Connection::closeWrite() {
  if (_finPending) return;
  _finPending = true;
  _finSeq = dataEnd();
  if (_state == TcpState::established) {
    _state = TcpState::finWait1;
  } else if (_state == TcpState::closeWait) {
    _state = TcpState::lastAck;
  }
}

// ---- Buffers ---------------------------------------------------------------------------

void Connection::growReceiveBuffer() {
  const auto now = _host.now();
  time::Duration round = _rtt.hasSample() ? _rtt.srtt() : std::chrono::milliseconds(100);
  round = std::max<time::Duration>(round, std::chrono::milliseconds(1));
  if (now - _growStart < round) return;
  std::lock_guard lock(_socket->mutex);
  const std::uint64_t copied = _socket->rxConsumed - _growConsumed;
  _growConsumed = _socket->rxConsumed;
  _growStart = now;
  // The application read more than half the buffer in one round trip: the window limits
  // the transfer, so let it double (dynamic right-sizing).
  if (copied * 2 >= _socket->rxCapacity && _socket->rxCapacity < _settings.maxReceiveBuffer) {
    _socket->rxCapacity = std::min<std::size_t>(_settings.maxReceiveBuffer,
                                                 std::max<std::size_t>(_socket->rxCapacity * 2, copied * 2));
  }
}

void Connection::resizeSendBuffer() {
  const std::size_t want =
      std::clamp<std::size_t>(2 * std::size_t{std::min(_cc.cwnd(), std::max(_sndWnd, _sndMss))},
                              _settings.sendBuffer, _settings.maxSendBuffer);
  std::lock_guard lock(_socket->mutex);
  if (want > _socket->txCapacity) {
    _socket->txCapacity = want;
    _socket->writers.wakeAll();
  }
}

void Connection::syncMemory() {
  std::size_t footprint;
  {
    std::lock_guard lock(_socket->mutex);
    footprint = _socket->rx.size() + _socket->tx.size();
  }
  footprint += _ooo.footprint() + _rq.footprint();
  if (footprint > _charged) {
    _memory->charge(footprint - _charged);
  } else if (footprint < _charged) {
    _memory->release(_charged - footprint);
  }
  _charged = footprint;
}

// ---- Endings ---------------------------------------------------------------------------

void Connection::enterTimeWait() {
  // The peer's FIN that brought us here still wants its ACK (from FIN-WAIT-2); from
  // CLOSING it was acknowledged already.
  if (_ackNow || _ackPending) sendAck();
  TimeWaitInfo info;
  info.rcvNxt = _rcvNxt;
  info.sndNxt = _sndNxt;
  {
    std::lock_guard lock(_socket->mutex);
    info.window = static_cast<std::uint16_t>(std::min<std::size_t>(_socket->advertisedWindow >> _rcvShift, 65535));
  }
  info.timestamps = _tsOk;
  info.tsRecent = _tsRecent;
  info.tsOffset = _tsOffset;
  finish(info);
}

void Connection::fail(runtime::Error why) {
  std::lock_guard lock(_socket->mutex);
  _socket->fail(std::move(why));
}

void Connection::abortWithReset(runtime::Error why) {
  if (_ended) return;
  if (synchronized() || _state == TcpState::synReceived) {
    if (_state == TcpState::established || _state == TcpState::closeWait) _host.counters().establishedResets.add();
    sendReset(_sndNxt, true);
  }
  fail(std::move(why));
  finish(std::nullopt);
}

void Connection::abortSilently(runtime::Error why) {
  if (_ended) return;
  _ended = true;
  _state = TcpState::closed;
  fail(std::move(why));
  for (auto* t : {&_rexmitTimer, &_persistTimer, &_keepAliveTimer, &_delayedAckTimer, &_lingerTimer, &_reorderTimer,
                  &_probeTimer}) {
    (*t)->stopForGood();
  }
}

void Connection::finish(std::optional<TimeWaitInfo> timeWait) {
  if (_ended) return;
  _ended = true;
  _state = timeWait ? TcpState::timeWait : TcpState::closed;
  for (auto* t : {&_rexmitTimer, &_persistTimer, &_keepAliveTimer, &_delayedAckTimer, &_lingerTimer, &_reorderTimer,
                  &_probeTimer}) {
    (*t)->stopForGood();
  }
  {
    // Nothing more will be sent: writes fail from now on; reads drain what arrived.
    std::lock_guard lock(_socket->mutex);
    _socket->writeClosed = true;
    if (_socket->phase == SocketState::Phase::connecting) _socket->fail(timedOutError());
    _socket->wakeAll();
  }
  _ooo.clear();
  _rq.clear();
  syncMemory();
  _owner.connectionEnded(_id, timeWait);
}

}  // namespace korvel::netstack::tcp
