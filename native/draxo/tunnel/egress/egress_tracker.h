#pragma once

#include "lib/time/clock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace korvel::core::tunnel {

// The tunnel's record of whether flows leave per IP family (IPv4, IPv6): recent failures,
// the last success, a down verdict and the last probe time per family, and the flows it
// refused. A family is judged down after kDownAfterFailures failures in a row without a
// success; one success clears the verdict. While a family is down, one new flow every
// kProbeInterval passes as a probe and the others are refused. Thread-safe, never blocks.
class EgressTracker {
 public:
  static constexpr int kDownAfterFailures = 3;
  static constexpr auto kProbeInterval = std::chrono::seconds(30);

  // Times come from the clock's wall time.
  explicit EgressTracker(time::Clock& clock) : _clock(clock) {}

  // True when a new flow of the family should be refused now (and counts it).
  bool refuse(bool v6);
  void reportSuccess(bool v6);
  void reportFailure(bool v6);

  bool down(bool v6) const;
  std::uint64_t refusedFlows() const;
  // "v4=up v6=down refused=3" for the status line.
  std::string describe() const;

 private:
  struct Family {
    int failures = 0;
    time::WallTime lastSuccess{};
    time::WallTime lastProbe{};
    bool down = false;
  };

  time::Clock& _clock;
  mutable std::mutex _mutex;
  std::array<Family, 2> _families{};
  std::uint64_t _refused = 0;
};

}  // namespace korvel::core::tunnel
