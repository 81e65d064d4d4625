/*
 * Sums deliveries into epochs, turns each finished epoch into a rate and compares it with two
 * thresholds. The gap between them keeps the state steady: 2.5 MiB/s neither ends a slow state nor
 * allows one to begin.
 */
#include "native/draxo/pools/policy/hybrid_slow_path.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "lib/log/log.h"

namespace korvel::core::pools {
namespace {

constexpr std::string_view kLogTag = "draxo";

double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

void hybridSlowPath::add(std::uint64_t delivered, time::MonoTime now) {
  std::unique_lock lock(mu);
  if (!epoch) epoch = now;
  const time::Duration span = now - *epoch;
  if (span > hybridEpochMaxSpan) {
    // A pause: what came before it says nothing about the rate.
    epoch = now;
    // The delivery that ends the pause is the first of the new epoch.
    bytes = delivered;
    return;
  }
  bytes += delivered;
  if (span < hybridEpoch) return;
  const double rate = static_cast<double>(bytes) / seconds(span);
  epoch = now;
  bytes = 0;
  // An idle epoch leaves the ring untouched, so light use cannot make the path look slow.
  if (rate < hybridBusyFloor) return;
  recent[static_cast<std::size_t>(next)] = rate;
  next = (next + 1) % hybridSlowBusyEpochs;
  n = std::min(n + 1, hybridSlowBusyEpochs);
  if (rate >= hybridFastAbove) fastAt = now;
  // The ring fills from index 0, so its first n slots are the ones written.
  const double peak = *std::max_element(recent.begin(), recent.begin() + n);
  double turnedAt = 0;
  if (isSlow && rate >= hybridFastAbove) {
    isSlow = false;
    turnedAt = rate;
  } else if (!isSlow && n == hybridSlowBusyEpochs && peak < hybridSlowBelow) {
    isSlow = true;
    turnedAt = peak;
  } else {
    return;
  }
  ++flipCount;
  char line[128];
  std::snprintf(line, sizeof line, "hybrid slow path: slow=%s rate_mbit=%.1f transitions=%d", isSlow ? "true" : "false",
                turnedAt * 8 / 1000000, flipCount);
  // The line is already formatted, so logging needs no lock and does not hold up other deliveries.
  lock.unlock();
  log::info(kLogTag, line);
}

bool hybridSlowPath::provenFast(time::MonoTime now) const {
  std::lock_guard lock(mu);
  return fastAt && now - *fastAt < hybridProvenFastFor;
}

bool hybridSlowPath::slow() const {
  std::lock_guard lock(mu);
  return isSlow;
}

int hybridSlowPath::flips() const {
  std::lock_guard lock(mu);
  return flipCount;
}

}  // namespace korvel::core::pools
