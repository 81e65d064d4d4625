#pragma once

// What a policy group reads of one flow of the hybrid pool: the bytes delivered to it,
// whether it has closed, how long its first byte took and when it opened. The hybrid pool's
// connection implements it; tests use scripted flows.

#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::core::pools {

class policyFlow {
 public:
  virtual ~policyFlow() = default;
  // Bytes delivered to the flow so far.
  virtual std::uint64_t rx() const = 0;
  virtual bool closed() const = 0;
  // From the open to the first delivered byte; zero until that byte came.
  virtual time::Duration firstByte() const = 0;
  virtual time::MonoTime opened() const = 0;
};

}  // namespace korvel::core::pools
