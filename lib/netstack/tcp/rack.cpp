#include "lib/netstack/tcp/rack.h"

#include "lib/netstack/tcp/seq_num.h"

#include <algorithm>

namespace korvel::netstack::tcp {

void Rack::onRttSample(time::Duration rtt, time::MonoTime now) {
  if (!_hasMinRtt || rtt <= _minRtt || now - _minRttAt > kMinRttWindow) {
    _hasMinRtt = true;
    _minRtt = rtt;
    _minRttAt = now;
  }
}

void Rack::onDelivered(const RetransmitQueue::Entry& e, time::MonoTime now, bool echoesEarlierCopy) {
  if (!e.everResent) {
    if (_hasFack && seq::lt(e.end, _fack)) _reorderingSeen = true;
  }
  if (!_hasFack || seq::gt(e.end, _fack)) {
    _hasFack = true;
    _fack = e.end;
  }
  std::uint64_t order = e.order;
  time::Duration rtt = now - e.sentAt;
  if (e.everResent && (echoesEarlierCopy || (_hasMinRtt && rtt < _minRtt))) {
    // A segment sent twice whose ACK may be for an earlier copy (its echo says so, or it
    // came back sooner than any round trip so far): taken for the latest copy, a merely
    // late original would make everything sent before the retransmission look lost. The
    // first copy had gone in any case, so what went before that one is judged by it, over
    // the longest round trip the arrived copy can have taken. (A tail probe into an idle
    // network may well come back sooner than any round trip of the busy flight before it:
    // its SACK must still show the segments before the probed one lost.)
    order = e.firstOrder;
    rtt = now - e.firstSentAt;
  } else if (!e.everResent) {
    onRttSample(rtt, now);
  }
  if (!_hasSegment || order > _order) {
    _hasSegment = true;
    _order = order;
    _rtt = rtt;
  }
}

time::Duration Rack::reorderingWindow(const RetransmitQueue& queue, time::Duration srtt, bool lossRecovery) const {
  if (!_reorderingSeen && (lossRecovery || queue.sackedSegments() >= kDupThresh)) return time::Duration::zero();
  if (!_hasMinRtt) return time::Duration::zero();
  return std::min<time::Duration>(_minRtt / 4, srtt);
}

Rack::Detection Rack::detectLoss(RetransmitQueue& queue, time::MonoTime now, time::Duration srtt, bool lossRecovery) {
  Detection d;
  if (!_hasSegment) return d;
  const time::Duration window = reorderingWindow(queue, srtt, lossRecovery);
  for (auto& e : queue.entries()) {
    if (e.sacked || (e.lost && !e.resent)) continue;
    if (e.order >= _order) {
      // Entries never sent twice went in sequence order: none after this one went before
      // the latest delivered segment (and every copy sent again went later still).
      if (!e.everResent) break;
      continue;
    }
    const time::Duration remaining = (e.sentAt + _rtt + window) - now;
    if (remaining > time::Duration::zero()) {
      d.wait = std::max(d.wait, remaining);
      continue;
    }
    const bool wasResent = e.resent;
    if (queue.markLost(e)) {
      ++d.marked;
      if (wasResent) ++d.retransmissionsLost;
    }
  }
  return d;
}

void Rack::markLostOnTimeout(RetransmitQueue& queue, time::MonoTime now, time::Duration srtt) {
  const time::Duration rtt = _hasSegment ? _rtt : srtt;
  const time::Duration window = reorderingWindow(queue, srtt, true);
  bool first = true;
  for (auto& e : queue.entries()) {
    if (first || e.sentAt + rtt + window <= now) queue.markLost(e);
    first = false;
  }
}

}  // namespace korvel::netstack::tcp
