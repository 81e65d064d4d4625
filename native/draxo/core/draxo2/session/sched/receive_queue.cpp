#include "native/draxo/core/draxo2/session/receive_queue.h"

#include <algorithm>
#include <chrono>

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t minSampleBytes = 16384;     // less received in a second is no rate sample
constexpr double restRate = 2097152;                // at or above this rate the budget rests
constexpr std::int64_t minTarget = 262144;          // the smallest in-flight target
constexpr std::int64_t minGrowth = 16384;           // the smallest step of a growth probe
constexpr time::Duration rttSlack = 50ms;           // added to the path's round trip
constexpr time::Duration probeLength = 3s;          // how long a growth probe runs before its verdict
constexpr time::Duration peakHold = 10s;            // a peak older than this gives way to the rate
constexpr time::Duration lowDelay = 50ms;           // below: the access queue is empty enough to grow
constexpr time::Duration highDelay = 200ms;         // above: back off

double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

std::int64_t receiveQueueController::budget(time::MonoTime now, std::uint64_t received, const receivePaths& paths,
                                            std::int64_t dataBudget, std::int64_t heldData) {
  const time::MonoTime zero{};
  if (started == zero) {
    at = started = now;
    bytes = received;
    return dataBudget;
  }

  // Rate sampling, at most once a second.
  bool sampled = false;
  if (now - at >= 1s) {
    const std::uint64_t delta = received > bytes ? received - bytes : 0;
    const double elapsed = seconds(now - at);
    at = now;
    bytes = received;
    if (delta >= minSampleBytes) {
      sampled = true;
      const double r = static_cast<double>(delta) / elapsed;
      rate = rate == 0 ? r : (r + rate) / 2;
      if (rate > peak) {
        peak = rate;
        peakAt = now;
      } else if (now - peakAt > peakHold) {
        peak = rate;
        peakAt = now;
      }
    }
  }

  // Rest during the first second, while nothing arrives and on fast links, where the
  // access queue is not the bottleneck this guards.
  const double R = std::max(rate, peak);
  if (now - started < 1s || R == 0 || R >= restRate) {
    network = 0;
    probeAt = zero;
    return dataBudget;
  }
  if (!paths.rtt) return dataBudget;

  const auto target = std::max<std::int64_t>(static_cast<std::int64_t>(2 * R * seconds(*paths.rtt + rttSlack)), minTarget);
  network = std::max(network, target);

  // A growth probe that ran its course without raising the rate by a tenth is withdrawn.
  if (sampled && probeAt != zero && now - probeAt >= probeLength) {
    if (rate < 1.1 * probeRate) {
      network = target;
      probeAfter = now + probeLength;
      probeAt = zero;
    } else {
      probeAt = now;
      probeRate = rate;
    }
  }

  if (sampled && paths.delay) {
    if (*paths.delay < lowDelay && now >= probeAfter) {
      if (probeAt == zero) {
        probeAt = now;
        probeRate = rate;
      }
      network += std::max(network / 4, minGrowth);
    } else if (*paths.delay > highDelay) {
      network = std::max(target, network / 2);
      probeAt = zero;
      probeAfter = now + probeLength;
    }
  }

  network = std::min(network, dataBudget);
  return std::min(network + std::max<std::int64_t>(heldData, 0), dataBudget);
}

}  // namespace korvel::core::draxo2
