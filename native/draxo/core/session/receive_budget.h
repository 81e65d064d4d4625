#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace korvel::core::draxo {

// The memory the receive windows of a tunnel's sessions may grow into. A session grants
// its node a base window of its own; every byte by which a flow's window (and with it the
// session's) grows beyond its start is drawn from here, and given back when the window
// shrinks again or its flow or session ends. So what the node may have in flight towards
// the tunnel is bounded by the sessions' base windows plus this budget, however many flows
// grow. Thread-safe; shared by the sessions of one tunnel.
class ReceiveBudget {
 public:
  explicit ReceiveBudget(std::uint64_t limit) : _limit(limit) {}
  ReceiveBudget(const ReceiveBudget&) = delete;
  ReceiveBudget& operator=(const ReceiveBudget&) = delete;

  // Takes up to `wanted` bytes; answers how many it took (0 when nothing is left).
  std::uint64_t take(std::uint64_t wanted);
  // Gives back bytes taken before.
  void giveBack(std::uint64_t bytes);
  // Less than a quarter of the budget is left: windows stop growing beyond what their
  // readers need.
  bool tight() const;

  std::uint64_t limit() const { return _limit; }
  std::uint64_t used() const;

 private:
  const std::uint64_t _limit;
  mutable std::mutex _mu;
  std::uint64_t _used = 0;  // under _mu
};

// What the receive windows of one tunnel may grow by in all: 64 MiB.
inline constexpr std::uint64_t kTunnelReceiveBudget = 64ull << 20;

}  // namespace korvel::core::draxo
