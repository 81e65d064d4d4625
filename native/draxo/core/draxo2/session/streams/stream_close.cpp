/*
 * Ends a stream from the application's side or the session's, and returns the bytes it had charged
 * to the shared budgets. State shared with readers and writers changes under `mu`, while counters,
 * wake-ups and calls into the session follow after it is released. Emptying a queue and zeroing
 * its count in one step lets a later call find nothing left to return.
 */
#include <algorithm>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

runtime::Error stream::CloseWrite() {
  bool queue = false;
  {
    std::lock_guard lock(mu);
    if (err) return err;
    if (appClosed) return runtime::closedError();
    // The end mark is queued by the first call alone; a repeated CloseWrite returns success
    // without queueing again.
    if (!closedWrite) {
      closedWrite = true;
      queue = true;
    }
  }
  if (queue) s->queueSend(shared_from_this());
  return {};
}

runtime::Error stream::Close() {
  bool before = false;
  bool halfClosed = false;
  std::int64_t dropped = 0;
  {
    std::lock_guard lock(mu);
    // Taken before appClosed is set, so a second Close, or one after a failure, drops what is
    // buffered but sends no further end mark or reset.
    before = appClosed || static_cast<bool>(err);
    appClosed = true;
    halfClosed = closedWrite;
    dropped = readyB;
    ready.clear();
    readyB = 0;
    readyOff = 0;
    readyFrom = {};
  }
  // Unread data still counts against the receive budget until it is released here.
  if (dropped > 0) hold(-dropped);
  rwake.post();
  wwake.post();
  if (before) return {};
  if (halfClosed) {
    // The end mark still goes out after the data written.
    s->queueSend(shared_from_this());
  } else {
    s->resetStream(shared_from_this(), draxo::Normal, true);
  }
  return {};
}

void stream::fail(runtime::Error e) {
  std::int64_t discarded = 0;
  {
    std::lock_guard lock(mu);
    // The first error stays; an empty one is replaced by the closed error so that waiters always
    // find something to report.
    if (!err) err = e ? std::move(e) : runtime::closedError();
    discarded = pendingB;
    pending.clear();
    pendingB = 0;
  }
  if (discarded > 0) {
    sendHeld.fetch_sub(discarded, std::memory_order_acq_rel);
    if (!ctrl) s->sendHeld.fetch_sub(discarded, std::memory_order_acq_rel);
    if (s->budgetWaiters.load(std::memory_order_acquire) > 0) s->budgetFreed();
  }
  rwake.post();
  wwake.post();
}

// Drops everything waiting to be sent or acknowledged, plus the chunks held out of order. Data
// already in `ready` is left for the reader.
void stream::releaseSend() {
  std::int64_t discarded = 0;
  {
    std::lock_guard lock(mu);
    discarded = pendingB;
    pending.clear();
    pendingB = 0;
  }
  for (const chunkRef& ch : unacked) {
    if (!ch) continue;
    if (ch->inflight && ch->car) {
      // These chunks will not be acknowledged through this stream any more, so their bytes must
      // leave the carrier's in-flight count here.
      ch->car->inflight = std::max<std::int64_t>(0, ch->car->inflight - static_cast<std::int64_t>(ch->size()));
    }
    ch->unset();
  }
  discarded += unackedB;
  unacked.clear();
  unackedB = 0;
  rtxq.clear();
  sackSize.clear();
  sackedB = 0;
  reorderTight = false;
  if (discarded > 0) {
    sendHeld.fetch_sub(discarded, std::memory_order_acq_rel);
    if (!ctrl) s->sendHeld.fetch_sub(discarded, std::memory_order_acq_rel);
    if (s->budgetWaiters.load(std::memory_order_acquire) > 0) s->budgetFreed();
  }
  // Out-of-order bytes were charged by hold() on arrival and never reached a reader who would
  // release them.
  if (oooB > 0) hold(-oooB);
  ooo.clear();
  oooB = 0;
}

}  // namespace korvel::core::draxo2
