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

bool NewReno::onAck(std::uint32_t acked, std::uint32_t una, std::uint32_t flight) {
  if (_inRecovery) {
    if (seq::ge(una, _recover)) {
      // Full ACK: leave recovery with a window that cannot burst.
      _inRecovery = false;
      _cwnd = std::min(_ssthresh, std::max(flight, _mss) + _mss);
      _avoidanceAcked = 0;
      return false;
    }
    // Partial ACK: deflate by what was acknowledged, add back one segment.
    _cwnd = (_cwnd > acked ? _cwnd - acked : 0) + (acked >= _mss ? _mss : 0);
    _cwnd = std::max(_cwnd, _mss);
    return true;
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
  _cwnd = _ssthresh + 3 * _mss;
  _inRecovery = true;
  _recover = sndMax;
  _recoverSet = true;
}

void NewReno::onDuplicateAck() {
  if (_inRecovery) _cwnd += _mss;
}

void NewReno::onTimeout(std::uint32_t flight, std::uint32_t sndMax) {
  _ssthresh = halfFlight(flight);
  _cwnd = _mss;
  _inRecovery = false;
  _avoidanceAcked = 0;
  _recover = sndMax;
  _recoverSet = true;
}

}  // namespace korvel::netstack::tcp
