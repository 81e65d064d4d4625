#pragma once

// The tunnel's record of whether flows leave, per IP family (IPv4, IPv6). A family goes
// down when it failed kDownAfterFailures times within kEgressWindow while the other family
// worked within that window (and itself did not): some networks carry one family and drop
// the other, and new flows of the broken family are then refused at once so that
// applications fall back to the working one. A family never goes down against a family
// that is down or silent, so a destination that is simply unreachable never shuts the
// tunnel's egress. While down, one new flow every kProbeInterval passes as a probe; any
// success brings the family back.
//
// Thread-safe. refuse() costs one atomic read while both families are up.

#include "lib/time/clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::tunnel {

class EgressTracker {
 public:
  static constexpr int kDownAfterFailures = 3;
  static constexpr auto kProbeInterval = std::chrono::seconds(30);
  // Failures older than this are forgotten; the other family's success must be newer.
  static constexpr auto kEgressWindow = std::chrono::seconds(60);

  explicit EgressTracker(time::Clock& clock) : _clock(clock) {}

  // The outcome of one flow's egress: its dial (a failure only when it timed out or found
  // the destination unreachable) or what its datagram connection saw.
  void observe(bool v6, bool ok);
  void reportSuccess(bool v6) { observe(v6, true); }
  void reportFailure(bool v6) { observe(v6, false); }

  // True when a new flow of the family should be refused now (and counts it). A down
  // family lets one flow through per kProbeInterval; its outcome reaches observe().
  bool refuse(bool v6);

  bool down(bool v6) const { return _verdict[index(v6)].load(); }
  std::uint64_t refusedFlows() const { return _refused.load(); }
  // "v4=up v6=down refused=3".
  std::string describe() const;

 private:
  static std::size_t index(bool v6) { return v6 ? 1 : 0; }

  time::Clock& _clock;
  std::mutex _mu;
  std::array<std::vector<time::MonoTime>, 2> _fail{};
  std::array<time::MonoTime, 2> _good{};
  std::array<bool, 2> _down{};
  std::array<time::MonoTime, 2> _lastProbe{};
  std::atomic<std::uint64_t> _refused{0};
  std::array<std::atomic<bool>, 2> _verdict{};
};

}  // namespace korvel::core::tunnel
