#pragma once

#include "lib/time/clock.h"

#include <cstdint>

namespace korvel::netstack {

struct IcmpRateLimit {
  std::uint32_t perSecond = 1000;  // sustained ICMP errors per second
  std::uint32_t burst = 50;        // errors that may go at once after a quiet spell
};

// A token bucket for the ICMP errors a stack sends, so that a flood of datagrams to closed
// ports cannot make the stack flood the other way. Not thread-safe (the stack's strand).
class IcmpRateLimiter {
 public:
  explicit IcmpRateLimiter(IcmpRateLimit limit = {});
  // True (and one token spent) when an error may be sent at `now`.
  bool allow(time::MonoTime now);

 private:
  IcmpRateLimit _limit;
  double _tokens;
  time::MonoTime _last{};
  bool _started = false;
};

}  // namespace korvel::netstack
