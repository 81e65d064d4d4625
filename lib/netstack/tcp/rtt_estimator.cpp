#include "lib/netstack/tcp/rtt_estimator.h"

#include <algorithm>

namespace korvel::netstack::tcp {

void RttEstimator::addSample(time::Duration rtt) {
  if (rtt < time::Duration::zero()) return;
  if (!_hasSample) {
    _srtt = rtt;
    _rttvar = rtt / 2;
    _hasSample = true;
  } else {
    const time::Duration delta = _srtt > rtt ? _srtt - rtt : rtt - _srtt;
    _rttvar = (_rttvar * 3 + delta) / 4;
    _srtt = (_srtt * 7 + rtt) / 8;
  }
  _rto = clamp(_srtt + std::max({_limits.granularity, _rttvar * 4, _limits.minRto}));
}

void RttEstimator::backOff() { _rto = clamp(_rto * 2); }

time::Duration RttEstimator::clamp(time::Duration d) const {
  return std::clamp(d, _limits.minRto, _limits.maxRto);
}

}  // namespace korvel::netstack::tcp
