#pragma once

// A tunnel's count of failed flow dials, by reason and kind of flow, and in all. Lock-free
// 64-bit counters that start at 0, are never reset and live as long as the tunnel; many
// flow tasks record at once while the metrics read them one by one (no consistent cut: a
// failure may show in failed() before it shows under its reason).

#include <array>
#include <atomic>
#include <cstdint>

#include "lib/runtime/error.h"
#include "native/draxo/stages/dials/dial_failure_reason.h"

namespace korvel::core::stages {

class DialFailureCounters {
 public:
  // Counts one failed dial of a UDP flow (udp) or a TCP flow, with its error.
  void recordDialFailure(bool udp, const runtime::Error& err);

  std::uint64_t tcp(DialFailureReason reason) const { return at(_tcp, reason); }
  std::uint64_t udp(DialFailureReason reason) const { return at(_udp, reason); }
  // Every failed dial of both kinds: the pressure line's "dial_failed=".
  std::int64_t failed() const { return _failed.load(std::memory_order_relaxed); }

 private:
  using Counters = std::array<std::atomic<std::uint64_t>, kDialReasonCount>;
  static std::uint64_t at(const Counters& counters, DialFailureReason reason) {
    return counters[static_cast<std::size_t>(reason)].load(std::memory_order_relaxed);
  }

  Counters _tcp{};
  Counters _udp{};
  std::atomic<std::int64_t> _failed{0};
};

}  // namespace korvel::core::stages
