// The stream's side of credit flow control: how much to grant, how fast the reader reads,
// the repeats of a re-opening acknowledgement, and what the sender may take of its credit.
#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t growthFloor = 16384;      // received before a stream's target is boosted
constexpr std::int64_t maxReserve = 524288;      // budget kept back for other streams
constexpr time::Duration growthWindow = 1s;      // doubling needs a fast full window
constexpr time::Duration quietGap = 1s;          // a longer gap without lag resets the pace
constexpr time::Duration horizonFloor = 250ms;
constexpr time::Duration horizonCap = 1s;

// Converts to fractional seconds, so the byte-rate products below keep the part under a second:
// 250 ms becomes 0.25.
double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

// Both ends of the arithmetic start from this figure: it is the floor for every target in plan()
// and the part of the edge that granted() does not charge.
std::int64_t initialCredit(const Session& s) { return std::min<std::int64_t>(s.lim.StreamWindow, initialWindow); }

// 250 ms, raised to four round trips of the slowest regular carrier that has one, at most 1 s.
time::Duration readerHorizon(const Session& s) {
  time::Duration h = horizonFloor;
  for (const auto& c : s.carriers) {
    // Standby carriers and those without a round-trip sample are skipped, so a session with none
    // measured stays at 250 ms. With a slowest srtt of 100 ms the result is 400 ms; with 300 ms,
    // 1200 ms is cut to 1 s.
    if (c->standby || c->srtt <= time::Duration::zero()) continue;
    h = std::max(h, 4 * c->srtt);
  }
  return std::min(h, horizonCap);
}

}  // namespace

// Widens a 32-bit wire edge to 64 bits through the signed distance from the current one. From edge
// 0xFFFFFFF0, wire 0x10 gives d = 32 and the edge becomes 0x100000010. A repeated or older value
// gives d <= 0 and leaves the edge alone, so edges move forward even when acknowledgements arrive
// out of order.
bool advance(std::uint64_t& edge, std::uint32_t wire) {
  const auto d = static_cast<std::int32_t>(wire - static_cast<std::uint32_t>(edge));
  if (d <= 0) return false;
  edge += static_cast<std::uint64_t>(d);
  return true;
}

runtime::Error errCreditSettlement() {
  static const runtime::Error e = runtime::Error::make(runtime::ErrorKind::other, std::string(errCreditSettlementText));
  return e;
}

// Credit still open beyond the initial allowance, which is what this stream adds to the session's
// grantedOut. With an initial credit of 100 and edge 300, it is 200 at rcvd 40 and 150 at rcvd
// 150. It drops to 0 once finRecv is set, so callers must read it before changing edge, rcvd or
// finRecv.
std::uint64_t stream::granted() const {
  if (finRecv) return 0;
  const std::uint64_t base = std::max(static_cast<std::uint64_t>(initialCredit(*s)), rcvd);
  return edge > base ? edge - base : 0;
}

// The smaller of stream and session room; the control stream is bound by its own edge alone. The
// comparisons come before the unsigned subtractions so that an edge behind the sent count gives 0
// instead of wrapping.
std::int64_t stream::creditRoom() const {
  std::int64_t r = edgeU >= sentU ? static_cast<std::int64_t>(edgeU - sentU) : 0;
  if (!ctrl) r = std::min(r, s->cEdge >= s->cSent ? static_cast<std::int64_t>(s->cEdge - s->cSent) : 0);
  return std::max<std::int64_t>(r, 0);
}

// Returns n if it fits whole, else the room left, but 0 when that is under creditSplitMin, so a
// chunk is not split into tiny pieces.
std::int64_t stream::creditFit(std::int64_t n) const {
  const std::int64_t room = creditRoom();
  if (room >= n) return n;
  if (room < creditSplitMin) return 0;
  return room;
}

// Works out the target and the growth without changing the stream; grant() applies the result.
// `rel` is the count of bytes received and no longer held.
stream::planResult stream::plan(std::int64_t held, std::uint64_t rel) const {
  const Session& ses = *s;
  const std::int64_t initial = initialCredit(ses);
  planResult p;
  std::int64_t t = std::max(target, initial);
  const std::int64_t reserve = std::min(ses.dataBudget / 8, maxReserve);
  const std::int64_t active = std::max<std::int64_t>(ses.activeRecv.load(std::memory_order_acquire), 1);
  const std::int64_t fair = std::max((ses.dataBudget - reserve) / active, initial);
  const std::int64_t free = ses.dataBudget - ses.committed();
  const time::Duration horizon = readerHorizon(ses);
  // Budget is scarce here, so the target is held to the fair share. With a budget of 8 MiB the
  // reserve is 512 KiB and this branch is taken below 1.5 MiB free.
  if (free < ses.dataBudget / 8 + reserve) {
    t = std::min(t, fair);
  } else if (rcvd >= static_cast<std::uint64_t>(growthFloor)) {
    std::int64_t boost = std::min(ses.lim.StreamWindow, fair / 2);
    // At most four horizons of reading: at 1,000,000 bytes a second and 250 ms the boost stops at
    // 1,000,000 bytes.
    if (readRate > 0) boost = std::min<std::int64_t>(boost, static_cast<std::int64_t>(seconds(horizon) * 4 * readRate));
    if (readerBound) boost = 0;
    t = std::max(t, boost);
  }
  t = std::max(t, initial);
  if (readerBound) {
    // A reader that is the bottleneck gets one horizon of its own pace, though not less than the
    // initial credit; more would just sit in the buffer.
    const auto cap = std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds(horizon) * readRate));
    t = std::max(std::min(cap, t), initial);
  }
  (void)held;
  p.target = t;
  p.want = rel + static_cast<std::uint64_t>(t);
  if (edge < p.want) {
    std::int64_t available = free;
    // A stream that already has its fair share open may not dip into the reserve kept for the
    // others.
    if (edge >= rel && edge - rel >= static_cast<std::uint64_t>(fair)) available -= reserve;
    const auto need = static_cast<std::int64_t>(std::min<std::uint64_t>(p.want - edge, INT64_MAX));
    p.grow = static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::min(available, need)));
  }
  return p;
}

// Measures the reader over windows of at least readRateWindow. readRate is the larger of the last
// two samples, so one slow window does not cut it at once. Half or more lagging calls (4 of 8) set
// readerBound; it clears after two windows with under an eighth lagging and no lagging-heavy
// window between them.
void stream::readerPace(time::MonoTime now, bool lagging, std::uint64_t rel) {
  ++readWin;
  if (lagging) ++readLag;
  if (readAt == time::MonoTime{}) {
    readAt = now;
    readMark = rel;
    return;
  }
  const time::Duration elapsed = now - readAt;
  if (elapsed < readRateWindow) return;
  if (elapsed <= quietGap || readLag > 0) {
    // `rel` can fall below the mark when onChunk takes a chunk back, and the inner min turns that
    // into a rate of 0.
    const double r = static_cast<double>(rel - std::min(rel, readMark)) / seconds(elapsed);
    readRate = std::max(r, readPrev);
    readPrev = r;
    if (readWin >= 2 && 2 * readLag >= readWin) {
      readerBound = true;
      readKept = 0;
    } else if (8 * readLag < readWin) {
      if (++readKept > 1) readerBound = false;
    }
  } else {
    readRate = readPrev = 0;
    readerBound = false;
    readKept = 0;
  }
  readAt = now;
  readMark = rel;
  readLag = readWin = 0;
}

void stream::grant() {
  Session& ses = *s;
  const std::int64_t held = std::max<std::int64_t>(readyHeld.load(std::memory_order_acquire), 0);
  // What the reader has released: accepted bytes less those still held, including chunks waiting
  // out of order.
  const std::uint64_t rel = rcvd - std::min(rcvd, static_cast<std::uint64_t>(held));
  auto window = [&] { return static_cast<std::int64_t>(edge >= rcvd ? edge - rcvd : 0); };
  if (ctrl) {
    // The control stream keeps a fixed reserve open past what was released and bypasses the data
    // budget; max keeps its edge from moving back.
    edge = std::max(edge, rel + static_cast<std::uint64_t>(ses.ctrlReserve));
    lastWin.store(window(), std::memory_order_release);
    return;
  }
  if (finRecv) {
    ses.starved.remove(*this);
    lastWin.store(window(), std::memory_order_release);
    return;
  }
  // Read before lastWin is overwritten below, since the re-opening test compares the old window
  // with the new one.
  const std::int64_t prevWin = lastWin.load(std::memory_order_acquire);
  const time::MonoTime now = ses.now();
  bool lagging = false;
  {
    std::lock_guard lock(mu);
    lagging = readyB > 0 && readyFrom != time::MonoTime{} && now - readyFrom > readerLagAge;
  }
  readerPace(now, lagging, rel);

  // A full target received within growthWindow, with less than half of it still held, doubles the
  // target up to StreamWindow. A target of 100 doubles to 200 if 100 bytes came within a second
  // and under 50 are held.
  if (rcvd - growMark >= static_cast<std::uint64_t>(std::max<std::int64_t>(target, 1))) {
    if (now - growAt < growthWindow && held < target / 2) target = std::min(2 * target, ses.lim.StreamWindow);
    growMark = rcvd;
    growAt = now;
  }

  const planResult p = plan(held, rel);
  target = p.target;
  if (p.grow > 0) {
    const std::uint64_t before = granted();
    edge += p.grow;
    // Swaps this stream's old share of the session total for its new one; `before` must be taken
    // while edge still has its old value.
    ses.grantedOut = ses.grantedOut - std::min(ses.grantedOut, before) + granted();
  }
  if (edge < p.want) {
    ses.starved.add(shared_from_this());
  } else {
    ses.starved.remove(*this);
  }
  const std::int64_t win = window();
  lastWin.store(win, std::memory_order_release);
  lastAlloc.store(target, std::memory_order_release);
  // The window has just crossed initialWindow upwards. The sender may be stalled waiting for this
  // news, so two repeats are armed in case the acknowledgement is lost.
  if (prevWin < initialWindow && win >= initialWindow) {
    reopenAt = now + reopenRepeat;
    reopenShots = 2;
    reopenSince = now;
    watchAck();
  }
}

// Repeats fall due one reopenRepeat after the re-opening and then two after the first repeat. Data
// arriving since the re-opening shows that the peer is sending, so the remaining ones are
// cancelled.
bool stream::reopenDue(time::MonoTime now) {
  if (reopenShots <= 0 || now < reopenAt) return false;
  if (lastDataAt > reopenSince) {
    reopenShots = 0;
    return false;
  }
  --reopenShots;
  reopenAt = now + 2 * reopenRepeat;
  return true;
}

bool stream::readNeedsAck() const {
  const Session& ses = *s;
  const std::int64_t win = lastWin.load(std::memory_order_acquire);
  if (!ses.credit) return readSince >= ses.lim.StreamWindow / 4 || win < initialWindow;
  // A quarter of the last target, kept between 16384 and a quarter of StreamWindow: given a large
  // enough StreamWindow, 262144 gives 65536 and 32768 is raised from 8192 to 16384.
  const std::int64_t threshold =
      std::min(std::max(lastAlloc.load(std::memory_order_acquire) / 4, growthFloor), ses.lim.StreamWindow / 4);
  if (readSince >= threshold || win < initialWindow) return true;
  if (ctrl) return false;
  // Session-wide reasons to acknowledge even when this stream has read little: much data was
  // released since the last session edge, or the session credit last recorded is running low.
  if (ses.relSinceSAdv.load(std::memory_order_acquire) >= ses.dataBudget / 8) return true;
  return ses.lastSOut.load(std::memory_order_acquire) < ses.dataBudget / 4;
}

}  // namespace korvel::core::draxo2
