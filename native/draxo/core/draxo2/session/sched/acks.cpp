// Sending the acknowledgements streams owe: the ones asked for, the watched ones that come
// due (owed, credit re-opening repeats, out-of-order data, the two idle shots after the
// last data), and with credit a copy on a second carrier so one slow path does not hold
// the peer's credit back.
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr time::Duration oooAckRepeat = 100ms;  // repeat an ACK this often while holding out-of-order data
constexpr time::Duration firstIdleShot = 150ms;  // idle ACKs after the last data chunk
constexpr time::Duration secondIdleShot = 600ms;
constexpr int idleShots = 2;

}  // namespace

void Session::acks(time::MonoTime now) {
  if (sessAck) {
    sessAck = false;
    if (ctrl) ackSet.add(ctrl);
  }
  if (credit) regrant();

  const time::MonoTime never{};
  for (const auto& st : ackWatch.snapshot()) {
    if (st->removed) {
      ackWatch.remove(st);
      continue;
    }
    const bool received = st->lastDataAt != never;
    if (!st->ackPending && st->ooo.empty() && st->reopenShots == 0 && (st->ackShots >= idleShots || !received)) {
      ackWatch.remove(st);
      continue;
    }
    bool due = st->ackPending || (credit && st->reopenDue(now));
    if (!due && !st->ooo.empty() && now - st->lastAckAt > oooAckRepeat) due = true;
    if (!due && received && st->ackShots < idleShots &&
        now > st->lastDataAt + (st->ackShots == 0 ? firstIdleShot : secondIdleShot)) {
      due = true;
      st->ackShots += 1;
    }
    if (due) ackSet.add(st);
  }

  for (const auto& st : ackSet.snapshot()) {
    ackSet.remove(st);
    carrierRef car = pick(now, ackFrameRoom, nullptr, false);
    if (!car) {
      st->ackPending = true;
      if (!st->removed) ackWatch.add(st);
      continue;
    }
    st->ackPending = false;
    st->lastAckAt = now;
    const outFrame f = ackOut(st);
    car->enqueue(f);
    car->lastUse = now;
    copyControl(now, car, f);
  }
}

void Session::copyControl(time::MonoTime now, const carrierRef& first, const outFrame& f) {
  if (!credit || cfg.NoAckCopies) return;
  carrierRef c = pick(now, ackFrameRoom, first, false);
  if (!c || c == first) return;
  c->enqueue(f);
  sessionStats::add(stats.ackCopies);
}

}  // namespace korvel::core::draxo2
