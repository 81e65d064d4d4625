#include "native/draxo/pools/hybrid/path_rate.h"

namespace korvel::core::pools {

void pathRate::add(std::uint64_t count, time::MonoTime now) {
  std::lock_guard lock(mu);
  if (epoch == time::MonoTime{}) epoch = now;
  bytes += count;
  const time::Duration elapsed = now - epoch;
  if (elapsed < pathEpoch) return;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = static_cast<double>(bytes) / seconds;
  epoch = now;
  bytes = 0;
  if (rate >= peak || (peakAt != time::MonoTime{} && now - peakAt > pathPeakHold)) {
    peak = rate;
    peakAt = now;
  }
}

bool pathRate::slow(time::MonoTime now) {
  (void)now;
  std::lock_guard lock(mu);
  if (peakAt == time::MonoTime{}) return false;
  return peak < pathFastRate;
}

double pathRate::heldPeak() {
  std::lock_guard lock(mu);
  return peak;
}

}  // namespace korvel::core::pools
