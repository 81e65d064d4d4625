// The send budget signal and the allowance for duplicate copies.
#include <chrono>

#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// Duplicates may take a fiftieth of all traffic plus this much.
constexpr std::int64_t dupShareDen = 50;
constexpr std::int64_t dupBurst = 8192;
constexpr std::int64_t dupWindowNs = std::chrono::nanoseconds(1s).count();

}  // namespace

signalMark Session::budgetChan() {
  std::lock_guard lock(budgetMu);
  return signalMark{budgetCh, budgetCh.generation()};
}

void Session::budgetFreed() {
  std::lock_guard lock(budgetMu);
  budgetCh.notify();
}

bool Session::dupAllowed(std::int64_t n) {
  const auto total = static_cast<std::int64_t>(sessionStats::get(stats.bytesOut) + sessionStats::get(stats.bytesIn));
  const auto dup = static_cast<std::int64_t>(sessionStats::get(stats.dupBytes));
  const auto rec = static_cast<std::int64_t>(sessionStats::get(stats.recoveryBytes));
  if (dup + n > total / dupShareDen + dupBurst) return false;
  if (dup + rec + n > total / extraShareDen + extraBurst) return false;
  const std::int64_t t = nowNanos();
  std::int64_t start = dupWin.load(std::memory_order_relaxed);
  if (t - start > dupWindowNs && dupWin.compare_exchange_strong(start, t, std::memory_order_relaxed)) {
    dupWinBytes.store(0, std::memory_order_relaxed);
  }
  return dupWinBytes.fetch_add(n, std::memory_order_relaxed) + n <= dupPerSecond;
}

}  // namespace korvel::core::draxo2
