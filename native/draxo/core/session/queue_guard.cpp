#include "native/draxo/core/session/queue_guard.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/time/system_clock.h"

namespace korvel::core::draxo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Readings are taken at most this often.
constexpr time::Duration guardEpoch = milliseconds(250);
// A peak older than this gives way to the current rate.
constexpr time::Duration guardPeakHold = seconds(10);
// The guard engages only below this peak rate, and lets go once the peak reaches the fast
// rate; between the two it keeps its state.
constexpr double guardSlowRate = 2097152;
constexpr double guardFastRate = 3145728;
// A queueing delay above the high mark shrinks the window, one below the low mark grows it.
constexpr time::Duration guardHigh = milliseconds(80);
constexpr time::Duration guardLow = milliseconds(40);
// The round trip assumed when the source knows none, and the margin added to it.
constexpr time::Duration guardRTT = milliseconds(250);
constexpr time::Duration guardMargin = milliseconds(50);
// The smallest window of all sessions together, and of one session.
constexpr double guardFloor = 262144;
constexpr std::uint64_t guardMuxFloor = 32768;
// A session counts as busy this long after it last asked with flows.
constexpr time::Duration guardBusyHold = seconds(2);

constexpr double minFactor = 0.5;
constexpr double maxFactor = 1.5;

bool isSet(time::MonoTime t) { return t != time::MonoTime{}; }

double inSeconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

QueueGuard::QueueGuard() : QueueGuard(time::SystemClock::instance(), {}) {}

QueueGuard::QueueGuard(const time::Clock& clock, DelaySource source) : now(clock), delay(std::move(source)) {}

std::shared_ptr<QueueGuard> NewQueueGuard(const time::Clock& clock, DelaySource delay) {
  return std::make_shared<QueueGuard>(clock, std::move(delay));
}

void QueueGuard::SetDelaySource(DelaySource source) {
  std::lock_guard lock(mu);
  delay = std::move(source);
}

void QueueGuard::Delivered(std::uint64_t n) {
  std::lock_guard lock(mu);
  bytes += n;
}

bool QueueGuard::Engaged() {
  std::lock_guard lock(mu);
  stepLocked(now.now());
  return on;
}

std::uint64_t QueueGuard::muxWindow(const Session& session, std::uint64_t full, bool busy) {
  std::lock_guard lock(mu);
  const time::MonoTime at = now.now();
  if (busy) {
    active[&session] = at;
  } else {
    active.erase(&session);
  }
  stepLocked(at);
  if (!on) return full;

  std::size_t busyCount = 0;
  for (auto it = active.begin(); it != active.end();) {
    if (at - it->second > guardBusyHold) {
      it = active.erase(it);
    } else {
      ++busyCount;
      ++it;
    }
  }
  const auto share = static_cast<std::uint64_t>(window / static_cast<double>(std::max<std::size_t>(busyCount, 1)));
  return std::min(full, std::max(guardMuxFloor, share));
}

void QueueGuard::forget(const Session& session) {
  std::lock_guard lock(mu);
  active.erase(&session);
}

// One measuring step: a new sample of the delivered rate at most every guardEpoch, the
// peak it feeds, the engagement that follows from the peak and, while engaged, the window.
void QueueGuard::stepLocked(time::MonoTime at) {
  if (!isSet(epoch)) {
    epoch = at;
    bytes = 0;
    return;
  }
  const time::Duration elapsed = at - epoch;
  if (elapsed < guardEpoch) return;

  const double sample = static_cast<double>(bytes) / inSeconds(elapsed);
  epoch = at;
  bytes = 0;
  rate = rate == 0 ? sample : (3 * rate + sample) / 4;
  if (rate >= peak || at - peakAt > guardPeakHold) {
    peak = rate;
    peakAt = at;
  }

  if (peak >= guardFastRate) {
    on = false;
    return;
  }
  if (!on && (peak <= 0 || peak >= guardSlowRate)) return;
  on = true;

  const DelayReading reading = delay ? delay() : DelayReading{};
  if (reading.valid) {
    if (reading.queueDelay > guardHigh) {
      factor = std::max(minFactor, 0.8 * factor);
    } else if (reading.queueDelay < guardLow) {
      factor = std::min(maxFactor, 1.25 * factor);
    }
  }
  const time::Duration base = reading.baseRTT > time::Duration::zero() ? reading.baseRTT : guardRTT;
  // Summed as nanoseconds in floating point: exact for any realistic round trip, and no
  // overflow for an absurd one.
  const double roundTrip = (static_cast<double>(base.count()) + static_cast<double>(guardMargin.count())) / 1e9;
  window = std::max(guardFloor, roundTrip * peak * factor);
}

}  // namespace korvel::core::draxo
