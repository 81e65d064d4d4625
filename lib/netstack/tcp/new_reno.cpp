#include "lib/netstack/tcp/new_reno.h"

#include "lib/netstack/tcp/seq_num.h"

#include <algorithm>

namespace korvel::netstack::tcp {

namespace {
// RFC 6928: min(10 MSS, max(2 MSS, 14600)).
std::uint32_t initialWindow(std::uint32_t mss) { return std::min(10 * mss, std::max(2 * mss, 14600u)); }
}  // namespace

NewReno::NewReno(std::uint32_t mss) : _mss(mss), _cwnd(initialWindow(mss)) {}

void NewReno::setMss(std::uint32_t mss, bool resetWindow) {
  _mss = mss;
  if (resetWindow) _cwnd = initialWindow(mss);
}

std::uint32_t NewReno::halfFlight(std::uint32_t flight) const { return std::max(flight / 2, 2 * _mss); }

bool NewReno::inLossRecovery(std::uint32_t una) const {
  return _inRecovery || (_afterTimeout && seq::lt(una, _recover));
}

bool NewReno::onAck(std::uint32_t acked, std::uint32_t una) {
  if (_afterTimeout && !seq::lt(una, _recover)) _afterTimeout = false;
  if (_inRecovery) {
    if (seq::lt(una, _recover)) return true;
    // Full ACK: the window is what the reduction aimed at.
    _inRecovery = false;
    _cwnd = _ssthresh;
    _avoidanceAcked = 0;
    return false;
  }
  if (_cwnd < _ssthresh) {
    _cwnd += std::min(acked, _mss);
  } else {
    _avoidanceAcked += acked;
    if (_avoidanceAcked >= _cwnd) {
      _avoidanceAcked -= _cwnd;
      _cwnd += _mss;
    }
  }
  // Keep the window below 1 GiB so that it never overflows.
  _cwnd = std::min(_cwnd, 1u << 30);
  return false;
}

bool NewReno::mayEnterRecovery(std::uint32_t una) const {
  return !_inRecovery && (!_recoverSet || seq::gt(una, _recover));
}

void NewReno::enterRecovery(std::uint32_t flight, std::uint32_t sndMax) {
  _ssthresh = halfFlight(flight);
  _inRecovery = true;
  _recover = sndMax;
  _recoverSet = true;
  _recoverFlight = std::max<std::uint32_t>(flight, 1);
  _prrDelivered = 0;
  _prrOut = 0;
}

void NewReno::onRecoveryProgress(std::uint32_t delivered, std::uint32_t pipe) {
  if (!_inRecovery) return;
  _prrDelivered += delivered;
  std::int64_t allowed;
  if (pipe > _ssthresh) {
    // Proportional part: send ssthresh/RecoverFS of what was delivered, rounded up.
    const std::uint64_t due = (_prrDelivered * _ssthresh + _recoverFlight - 1) / _recoverFlight;
    allowed = static_cast<std::int64_t>(due) - static_cast<std::int64_t>(_prrOut);
  } else {
    // Below ssthresh (more was lost): grow back towards it no faster than slow start.
    const std::int64_t owed = static_cast<std::int64_t>(_prrDelivered) - static_cast<std::int64_t>(_prrOut);
    const std::int64_t limit = std::max<std::int64_t>(owed, delivered) + _mss;
    allowed = std::min<std::int64_t>(static_cast<std::int64_t>(_ssthresh) - pipe, limit);
  }
  // The first retransmission of a recovery goes at once, whatever the ACK delivered.
  if (_prrOut == 0) allowed = std::max<std::int64_t>(allowed, _mss);
  allowed = std::max<std::int64_t>(allowed, 0);
  _cwnd = static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{pipe} + allowed, 1u << 30));
}

void NewReno::onSent(std::uint32_t bytes) {
  if (_inRecovery) _prrOut += bytes;
}

void NewReno::reduceOnce(std::uint32_t flight, std::uint32_t sndMax) {
  _ssthresh = halfFlight(flight);
  _cwnd = std::min(_cwnd, _ssthresh);
  _avoidanceAcked = 0;
  _recover = sndMax;
  _recoverSet = true;
}

void NewReno::onTimeout(std::uint32_t flight, std::uint32_t sndMax) {
  _ssthresh = halfFlight(flight);
  _cwnd = _mss;
  _inRecovery = false;
  _afterTimeout = true;
  _avoidanceAcked = 0;
  _recover = sndMax;
  _recoverSet = true;
}

}  // namespace korvel::netstack::tcp
