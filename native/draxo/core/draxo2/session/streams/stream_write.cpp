/*
 * Moves a writer's bytes into a stream's queue of pending buffers, holds the writer back when the
 * budget is spent, and turns queued buffers into numbered chunks. Write starts writeAll, which
 * reserves budget, copies bytes into pending under mu and calls queueSend; without room it goes
 * through waitWriteBudget and looks again. popPending takes the front buffer as far as the peer's
 * window or credit allows and records it in unacked. The queue and pendingB are guarded by mu,
 * while the held counters and creditAhead are atomics.
 */
#include <algorithm>
#include <cstring>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

namespace {

// The chunk size of the session: the negotiated one, never above what a frame may carry.
std::int64_t chunkLimit(const Session& s) {
  // The lower bound of 1 keeps the copy loop in writeAll advancing; a step of zero would never end
  // it.
  return std::clamp<std::int64_t>(s.lim.MaxChunk, 1, MaxChunk);
}

// The share of the session's send budget a data stream may fill.
std::int64_t sessionLimit(const Session& s, bool bulk) {
  const std::int64_t w = s.lim.ConnectionWindow;
  // A bulk stream stops at three quarters, so the last quarter stays open to other data streams:
  // 1,048,576 gives 786,432.
  return bulk ? w / 4 * 3 : w;
}

}  // namespace

asio::awaitable<runtime::IoResult> stream::Write(std::span<const std::byte> p) {
  if (p.empty()) return []() -> asio::awaitable<runtime::IoResult> { co_return runtime::IoResult{}; }();
  // The shared pointer keeps the stream alive across waits, but the span is not a copy: the
  // caller's bytes must stay valid until the write completes.
  return writeAll(shared_from_this(), p);
}

asio::awaitable<runtime::IoResult> stream::writeAll(std::shared_ptr<stream> st, std::span<const std::byte> p) {
  Session& s = *st->s;
  const std::int64_t maxChunk = chunkLimit(s);
  std::size_t done = 0;
  while (done < p.size()) {
    // Taken before looking, so that a release between the look and the wait wakes it.
    const signalMark budget = s.budgetChan();
    std::int64_t k = 0;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(st->mu);
      if (st->err) co_return runtime::IoResult{done, st->err};
      if (st->closedWrite || st->appClosed) co_return runtime::IoResult{done, runtime::closedError()};
      const auto remaining = static_cast<std::int64_t>(p.size() - done);
      // The control stream passes both budgets and takes all that remains, so it does not wait
      // here.
      if (st->ctrl) {
        k = remaining;
      } else {
        std::int64_t room = s.lim.StreamWindow - st->sendHeld.load(std::memory_order_acquire);
        // Bytes already pending use up credit too, and pendingSlack lets the queue run a little
        // past it.
        if (s.credit) room = std::min(room, st->creditAhead.load(std::memory_order_acquire) - st->pendingB + pendingSlack);
        k = std::min(room, remaining);
        if (k > 0) {
          const std::int64_t limit = sessionLimit(s, st->bulk.load(std::memory_order_relaxed));
          std::int64_t cur = s.sendHeld.load(std::memory_order_acquire);
          for (;;) {
            if (cur >= limit) {
              k = 0;
              break;
            }
            const std::int64_t take = std::min(k, limit - cur);
            // A failed exchange reloads cur, so the limit is checked again and the share
            // recomputed: with limit 100, cur 90 and k 30, only 10 are taken.
            if (s.sendHeld.compare_exchange_weak(cur, cur + take, std::memory_order_acq_rel)) {
              k = take;
              break;
            }
          }
        }
      }
      if (k > 0) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(p.data() + done);
        for (std::int64_t off = 0; off < k; off += maxChunk) {
          const std::int64_t n = std::min(maxChunk, k - off);
          st->pending.push_back(draxo::PayloadBuffer::copyOf(crypto::ByteView(src + off, static_cast<std::size_t>(n))));
        }
        st->pendingB += k;
        st->sendHeld.fetch_add(k, std::memory_order_acq_rel);
      } else {
        deadline = st->wdl;
      }
    }
    if (k <= 0) {
      // An empty error only means that another look is worthwhile; nothing has been reserved, so
      // the loop starts over with a fresh mark.
      if (auto e = co_await st->waitWriteBudget(budget, deadline)) co_return runtime::IoResult{done, e};
      continue;
    }
    done += static_cast<std::size_t>(k);
    st->touch();
    s.queueSend(st);
  }
  co_return runtime::IoResult{done, {}};
}

asio::awaitable<runtime::Error> stream::waitWriteBudget(signalMark budget, time::MonoTime deadline) {
  Session& ses = *s;
  // Counted before room is checked again, so a release that came before the count is found by that
  // second look. The destructor of leave undoes the count on every way out.
  ses.budgetWaiters.fetch_add(1, std::memory_order_acq_rel);
  struct leave {
    Session& s;
    ~leave() { s.budgetWaiters.fetch_sub(1, std::memory_order_acq_rel); }
  } counted{ses};
  if (deadline != time::MonoTime{} && ses.now() >= deadline) co_return runtime::deadlineError();
  if (ses.Done().isDone()) co_return runtime::closedError();
  {
    std::lock_guard lock(mu);
    // Repeats writeAll's limits without reserving. The two must agree: if this saw room where
    // writeAll sees none, the writer would spin instead of waiting.
    std::int64_t room = ses.lim.StreamWindow - sendHeld.load(std::memory_order_acquire);
    if (ses.credit && !ctrl) room = std::min(room, creditAhead.load(std::memory_order_acquire) - pendingB + pendingSlack);
    const bool sessionRoom = ctrl || ses.sendHeld.load(std::memory_order_acquire) < sessionLimit(ses, bulk.load());
    if (room > 0 && sessionRoom) co_return runtime::Error{};
  }
  co_return co_await waitSignal(ses.rt, wwake, budget, ses.Done(), deadline);
}

chunkRef stream::popPending() {
  std::int64_t k = 0;
  draxo::PayloadBuffer taken;
  {
    std::lock_guard lock(mu);
    if (pending.empty()) return nullptr;
    draxo::PayloadBuffer& first = pending.front();
    const auto n = static_cast<std::int64_t>(first.size());
    if (!s->credit) {
      // With nothing unacknowledged one buffer goes out whatever the window is, so a zero window
      // cannot stop the stream for good. Otherwise 4,000 unacknowledged plus 2,000 new bytes wait
      // for a window of 6,000.
      if (!unacked.empty() && peerWin < n + unackedB) return nullptr;
      k = n;
    } else {
      k = creditFit(n);
      if (k <= 0) return nullptr;
    }
    if (k == n) {
      taken = std::move(first);
      pending.pop_front();
    } else {
      // A prefix on short credit: the rest stays pending in a buffer of its own.
      auto rest = draxo::PayloadBuffer::copyOf(first.view().subspan(static_cast<std::size_t>(k)));
      taken = std::move(first);
      taken.resize(static_cast<std::size_t>(k));
      first = std::move(rest);
    }
    pendingB -= k;
  }
  if (s->credit) {
    sentU += static_cast<std::uint64_t>(k);
    creditAhead.store(static_cast<std::int64_t>(edgeU - sentU), std::memory_order_release);
    if (!ctrl) s->cSent += static_cast<std::uint64_t>(k);
    s->unblocked(shared_from_this(), s->now());
  }
  auto ch = std::make_shared<chunk>();
  ch->seq = nextSeq++;
  ch->data = std::move(taken);
  // Neither sendHeld counter falls here, so bytes that move from pending to unacked still count
  // against the writer's budget.
  unacked.push_back(ch);
  unackedB += k;
  return ch;
}

bool stream::hasPending() {
  std::lock_guard lock(mu);
  return !pending.empty();
}

bool stream::wantsFin() {
  std::lock_guard lock(mu);
  // The FIN has to wait until popPending has numbered the last pending buffer, and a failed stream
  // sends none.
  return closedWrite && pending.empty() && !err;
}

}  // namespace korvel::core::draxo2
