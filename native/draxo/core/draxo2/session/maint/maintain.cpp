#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

// The per-pass maintenance of the streams with unacknowledged data: moves off unusable
// homes, loss recovery copies, time-outs, FIN repeats, the waiting-answer flag, the
// reserved carrier and the home steps of the streams with something to send.

namespace korvel::core::draxo2 {

namespace {

// The least wait before a FIN that was not acknowledged goes out again.
constexpr time::Duration finRepeatFloor = std::chrono::milliseconds(200);

bool finDue(const stream& st, time::MonoTime now, time::Duration probe) {
  if (!st.finSent || st.finAcked) return false;
  if (!st.finCar) return true;  // nowhere to wait for: send it again
  const time::Duration rto = st.finCar->rto();
  if (now <= st.finAt + std::max(2 * rto, finRepeatFloor)) return false;
  return st.finCar->state(now, probe) != Health::Healthy || now - st.finAt > 4 * rto;
}

}  // namespace

void Session::maintain(time::MonoTime now) {
  for (const streamRef& st : unackSet.snapshot()) {
    if (st->pinned && unusable(st->pinned, now)) resume(st, now, st->pinned);
    recover(st, now);
    expire(st, now);
    if (!st->rtxq.empty()) sendSet.add(st);
    if (finDue(*st, now, cfg.ProbeInterval)) {
      st->finSent = false;  // out again, on another carrier when possible
      sendSet.add(st);
    }
  }

  // An interactive request waiting for its answer turns pacing on.
  bool waits = false;
  for (const auto& [id, st] : unackSet) {
    if (st->ctrl || st->bulk.load() || st->sentBytes > interactiveBytes) continue;
    if (st->unackedB > 0) {
      waits = true;
      break;
    }
  }
  answerWaits = waits;

  reserve(now);
  for (const streamRef& st : sendSet.snapshot()) homeSteps(st, now);
}

}  // namespace korvel::core::draxo2
