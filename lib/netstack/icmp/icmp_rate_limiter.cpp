#include "lib/netstack/icmp/icmp_rate_limiter.h"

#include <algorithm>
#include <chrono>

namespace korvel::netstack {

IcmpRateLimiter::IcmpRateLimiter(IcmpRateLimit limit) : _limit(limit), _tokens(limit.burst) {}

bool IcmpRateLimiter::allow(time::MonoTime now) {
  if (!_started) {
    _started = true;
    _last = now;
  }
  if (now > _last) {
    const double seconds = std::chrono::duration<double>(now - _last).count();
    _tokens = std::min<double>(_limit.burst, _tokens + seconds * _limit.perSecond);
    _last = now;
  }
  if (_tokens < 1.0) return false;
  _tokens -= 1.0;
  return true;
}

}  // namespace korvel::netstack
