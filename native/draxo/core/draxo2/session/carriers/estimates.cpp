/*
 * Turns delivery, time-out and stall events into the path figures that sending decisions read.
 * onDelivered adds bytes to a rate window and passes usable round trips to sample and noteQueue
 * before it moves cwnd; a rate window that closes also runs adjustPace. rto builds on the smoothed
 * round trip, state on rto, and risky and score on state, so a change in sample reaches them all.
 * A zero in srtt, minrtt, winMin, qEpochMin, rateBps or pace means that nothing has been measured
 * yet.
 */
#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

// The path estimates of a carrier: round trip, delivery rate, window, pacing allowance,
// queue delay, and what the scheduler derives from them. All of it runs under the session
// mutex and none of it allocates.
namespace korvel::core::draxo2 {

namespace {

using std::chrono::milliseconds;

constexpr time::Duration noSampleRTO = milliseconds(250);
constexpr time::Duration minVariation = milliseconds(10);
constexpr time::Duration rtoSlack = milliseconds(15);
constexpr time::Duration rateWindow = milliseconds(200);
constexpr time::Duration maxRateAge = std::chrono::seconds(10);
constexpr std::int64_t maxPace = 16777216;
constexpr time::Duration paceShrinkAbove = milliseconds(180);
constexpr time::Duration stallFloor = milliseconds(250);
constexpr time::Duration riskSlack = milliseconds(5);
constexpr double riskRateFloor = 131072;  // bytes per second
constexpr double riskQueueSeconds = 0.02;
constexpr time::Duration noSampleBase = milliseconds(50);
constexpr time::Duration suspectPenalty = milliseconds(200);
constexpr time::Duration silentPenalty = std::chrono::seconds(1);
constexpr std::int64_t unmeasuredWaitBytes = 1500;
constexpr time::Duration unmeasuredWaitStep = std::chrono::microseconds(100);
constexpr time::Duration bdpSlack = milliseconds(50);
constexpr std::int64_t bdpMin = 32768;
constexpr std::int64_t bdpMax = 16777216;
constexpr time::Duration lightSlack = milliseconds(20);
constexpr std::int64_t lightMin = 65536;

double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

// Bytes at `rate` as time, truncated to whole nanoseconds. A rate that has decayed to
// almost nothing gives a time of about thirty years rather than an overflow.
time::Duration timeAt(double bytes, double rate) {
  // The int64 limit is about 9.2e18, so the cast is defined and rto can still multiply the result
  // by 5 before it divides by 4.
  constexpr double longest = 1e18;
  const double ns = bytes / rate * 1e9;
  return time::Duration(static_cast<std::int64_t>(ns < longest ? ns : longest));
}

bool unset(time::MonoTime t) { return t == time::MonoTime{}; }

}  // namespace

void carrier::sample(time::Duration rtt) {
  if (rtt <= time::Duration::zero()) return;
  if (srtt == time::Duration::zero()) {
    srtt = rtt;
    rttvar = rtt / 2;
    minrtt = rtt;
    return;
  }
  const time::Duration diff = srtt > rtt ? srtt - rtt : rtt - srtt;
  // The deviation is taken against the old srtt, so this comes before srtt moves. With srtt 100 ms
  // and rttvar 50 ms, a sample of 140 ms gives rttvar 47.5 ms and srtt 105 ms.
  rttvar = (3 * rttvar + diff) / 4;
  srtt = (7 * srtt + rtt) / 8;
  if (minrtt == time::Duration::zero() || rtt < minrtt) minrtt = rtt;
}

// Allows for the bytes in flight to drain at the measured rate. With srtt 100 ms, rttvar 10 ms and
// 100,000 bytes at 1,000,000 a second: 40 + (100 + 100) × 5/4 + 15 = 305 ms, then clamped.
time::Duration carrier::rto() const {
  if (srtt == time::Duration::zero()) return noSampleRTO;
  const time::Duration v = std::max(4 * rttvar, minVariation);
  time::Duration expected = srtt;
  if (rateBps > 0) expected += timeAt(static_cast<double>(inflight), rateBps);
  return std::clamp(v + expected * 5 / 4 + rtoSlack, minRTO, maxRTO);
}

void carrier::onDelivered(time::MonoTime now, std::int64_t n, time::MonoTime sent, bool clean) {
  const time::Duration rtt = now - sent;
  // Set before the early return below, so a delivery whose round trip is unusable still counts as
  // progress in state.
  lastProgress = now;
  // A chunk sent before the carrier came back from a stall says nothing of the path now.
  const bool ambiguous = sent < recoveredAt;
  inflight = std::max<std::int64_t>(0, inflight - n);
  rateAcc += n;

  if (unset(rateT0)) {
    rateT0 = now;
  } else if (now - rateT0 >= rateWindow) {
    // Only a delivery closes a window, so an idle gap lengthens it and lowers the rate. 50,000
    // bytes in 250 ms are 200,000 a second; averaged with an earlier 100,000 that gives 150,000.
    const double r = static_cast<double>(rateAcc) / seconds(now - rateT0);
    rateBps = rateBps == 0 ? r : 0.5 * rateBps + 0.5 * r;
    rateAcc = 0;
    rateT0 = now;
    // A peak older than maxRateAge is replaced even by a lower rate.
    if (rateBps > maxRate || now - maxRateAt > maxRateAge) {
      maxRate = rateBps;
      maxRateAt = now;
    }
    adjustPace();
    // Cleared only after adjustPace has read the closing window's minimum; the round trip of this
    // delivery goes to the next window.
    winMin = time::Duration::zero();
  }

  // While wasStalled is set, deliveries move only the byte counts and the rate; round trips count
  // again after recovered.
  if (ambiguous || !clean || rtt <= time::Duration::zero() || wasStalled) return;
  sample(rtt);
  noteQueue(now, rtt);
  if (winMin == time::Duration::zero() || rtt < winMin) winMin = rtt;

  // Grow while the round trip stays near the path's minimum, shrink once it shows a queue.
  if (rtt <= minrtt * 23 / 20) {
    // With minrtt 100 ms the window grows up to 115 ms, holds up to 160 ms and shrinks above that.
    cwnd += n;
  } else if (rtt > minrtt * 8 / 5) {
    cwnd -= n / 2;
  }
  cwnd = std::clamp(cwnd, initCwnd, maxCwnd);
}

// Takes the smallest round trip of an epoch, so a single fast sample is enough to show that no
// standing queue remained. The epoch closes on a sample, not on a timer.
void carrier::noteQueue(time::MonoTime now, time::Duration rtt) {
  if (unset(qEpochAt)) qEpochAt = now;
  if (qEpochMin == time::Duration::zero() || rtt < qEpochMin) qEpochMin = rtt;
  if (now - qEpochAt >= queueEpoch) {
    qdelay = std::max(qEpochMin - minrtt, time::Duration::zero());
    qdelayAt = now;
    qEpochAt = now;
    qEpochMin = time::Duration::zero();
  }
}

std::int64_t carrier::paceCap() const {
  const double rate = std::max(rateBps, maxRate);
  return std::max(static_cast<std::int64_t>(rate * seconds(minrtt + paceTarget)), paceMin);
}

void carrier::adjustPace() {
  if (minrtt == time::Duration::zero() || srtt == time::Duration::zero()) return;
  if (pace == 0) pace = paceCap();
  // Without a sample in the window q would be negative and pace would grow on no evidence.
  if (winMin == time::Duration::zero()) return;
  const time::Duration q = winMin - minrtt;
  if (q < paceTarget) {
    pace = std::min(pace * 5 / 4, maxPace);
  } else if (q > paceShrinkAbove) {
    pace = std::max(pace * 4 / 5, paceMin);
  }
}

void carrier::onTimeout(time::MonoTime now, std::int64_t n) {
  inflight = std::max<std::int64_t>(0, inflight - n);
  ++timeouts;
  // A burst of time-outs cuts the window once per round trip.
  if (now - lastCut > srtt) {
    // A quarter comes off, but never below initCwnd.
    cwnd = std::max(cwnd * 3 / 4, initCwnd);
    lastCut = now;
  }
}

void carrier::recovered(time::MonoTime now) {
  if (minrtt > time::Duration::zero()) {
    // Restarts the estimate from the path minimum: with minrtt 80 ms, srtt becomes 100 ms and
    // rttvar 20 ms.
    srtt = minrtt * 5 / 4;
    rttvar = minrtt / 4;
  }
  cwnd = initCwnd;
  // Only a running episode adds to the stalled time; a second call adds nothing.
  if (wasStalled && !unset(stallSince)) stalledFor += now - stallSince;
  wasStalled = false;
  // onDelivered compares send times with this to ignore round trips that began before the
  // recovery.
  recoveredAt = now;
}

// Call this before the change that makes owes() true; afterwards it leaves oweSince as it was.
void carrier::startOwing(time::MonoTime now) {
  if (!owes()) oweSince = now;
}

Health carrier::state(time::MonoTime now, time::Duration probe) const {
  if (dead) return Health::Dead;
  if (!owes()) return Health::Healthy;
  // oweSince keeps idle time from before the debt out of the gap.
  const time::MonoTime since = std::max({lastRecvAt(), oweSince, lastProgress});
  const time::Duration gap = now - since;
  const time::Duration r = rto();
  // Without a round trip sample rto is 250 ms, so with a probe interval of 100 ms a carrier is
  // suspect past 350 ms and stalled past 750 ms.
  if (gap > std::max(3 * r, stallFloor)) return Health::Stalled;
  if (gap > probe + r) return Health::Suspect;
  return Health::Healthy;
}

bool carrier::risky(time::MonoTime now, time::Duration probe) {
  if (state(now, probe) != Health::Healthy) return true;
  if (owes() && srtt > time::Duration::zero() &&
      now - std::max(lastRecvAt(), oweSince) > srtt + 2 * rttvar + riskSlack) {
    return true;
  }
  // The rate floor means that a slow or unmeasured carrier is risky once more than 2,621 bytes are
  // queued.
  return static_cast<double>(queued()) / std::max(rateBps, riskRateFloor) > riskQueueSeconds;
}

time::Duration carrier::score(time::MonoTime now, time::Duration probe) {
  const time::Duration base = srtt > time::Duration::zero() ? srtt : noSampleBase;
  // The larger of the two counts, not their sum. An unmeasured carrier pays 100 µs for each full
  // 1,500 bytes, so less than that costs nothing.
  const std::int64_t ahead = std::max(inflight, queued());
  const time::Duration wait =
      rateBps > 0 ? timeAt(static_cast<double>(ahead), rateBps) : (ahead / unmeasuredWaitBytes) * unmeasuredWaitStep;
  time::Duration sc = base + wait;
  if (state(now, probe) == Health::Suspect) sc += suspectPenalty;
  if (s->recovering.load(std::memory_order_relaxed) && !standby && now - lastRecvAt() > silenceLimit(minrtt)) {
    sc += silentPenalty;
  }
  return sc;
}

// Twice the rate over minrtt plus slack: 1,000,000 bytes a second and 50 ms give 200,000 bytes. An
// unmeasured carrier gets bdpMin.
std::int64_t carrier::bdpCap() const {
  const auto cap = static_cast<std::int64_t>(2 * rateBps * seconds(minrtt + bdpSlack));
  return std::clamp(cap, bdpMin, bdpMax);
}

// Uses the best rate among the live carriers with this carrier's own minrtt, so an unmeasured one
// is not held to the minimum when another is fast.
std::int64_t carrier::lightCap() const {
  double best = rateBps;
  for (const carrierRef& o : s->carriers) {
    if (!o->dead) best = std::max(best, o->rateBps);
  }
  return std::max(static_cast<std::int64_t>(best * seconds(minrtt + lightSlack)), lightMin);
}

}  // namespace korvel::core::draxo2
