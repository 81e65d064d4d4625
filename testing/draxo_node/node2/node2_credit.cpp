// The credit a node session grants the client: each stream's edge grows with the pace its
// destination takes the bytes and shrinks with the session's free receive budget, the
// session edge follows what all data streams released, and the acknowledgements that
// carry new credit go out when it is due (read-triggered, re-granting starved streams,
// re-opening repeats, the session edge moved by a final count).

#include "testing/draxo_node/node2/node2_session.h"

#include <algorithm>
#include <chrono>

namespace korvel::testing::draxo_node {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kGrowthFloor = 16384;  // received before a stream's target is boosted
constexpr std::uint64_t kMaxReserve = 524288;  // budget kept back for other streams
constexpr auto kGrowthWindow = 1s;             // doubling needs a fast full window
constexpr auto kQuietGap = 1s;                 // a longer gap without lag resets the pace
constexpr auto kReadRateWindow = 250ms;
constexpr auto kReaderLagAge = 20ms;
// The node keeps no round-trip estimates, so the reader's horizon stays at its floor.
constexpr auto kReaderHorizon = 250ms;
constexpr std::uint64_t kReopenBelow = 65536;
constexpr auto kReopenRepeat = 200ms;
constexpr auto kScanEvery = 250ms;
constexpr auto kActiveWithin = 500ms;
constexpr std::uint64_t kRegrantMinFree = 16384;
constexpr std::size_t kRegrantStreams = 64;

double seconds(time::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

std::uint64_t Session2::granted(const Stream2& st) const {
  if (st.finRecv) return 0;
  const std::uint64_t base = std::max(initialCredit(), st.rcvd);
  return st.edge > base ? st.edge - base : 0;
}

void Session2::countReceived(Stream2& st, std::uint64_t n, bool giveBack) {
  const std::uint64_t before = granted(st);
  st.rcvd = giveBack ? st.rcvd - n : st.rcvd + n;
  if (st.ctrl) return;
  _grantedOut = _grantedOut - std::min(_grantedOut, before) + granted(st);
  _sRcvd = giveBack ? _sRcvd - n : _sRcvd + n;
}

void Session2::withdrawGrant(Stream2& st) {
  if (st.ctrl) return;
  _grantedOut -= std::min(_grantedOut, granted(st));
  st.starved = false;
}

std::uint64_t Session2::committed() const {
  const std::uint64_t held = _sRcvd - std::min(_sRcvd, _sReleased);
  return held + (_grantedOut > _idleOut ? _grantedOut - _idleOut : 0);
}

Session2::Plan Session2::plan(const Stream2& st, std::uint64_t rel) const {
  const std::uint64_t initial = initialCredit();
  const std::uint64_t budget = _dataBudget;
  Plan p;
  std::uint64_t t = std::max(st.target, initial);
  const std::uint64_t reserve = std::min(budget / 8, kMaxReserve);
  const std::uint64_t fair = std::max((budget - reserve) / std::max<std::uint64_t>(_activeRecv, 1), initial);
  const std::uint64_t used = committed();
  const std::uint64_t free = budget > used ? budget - used : 0;
  if (free < budget / 8 + reserve) {
    t = std::min(t, fair);
  } else if (st.rcvd >= kGrowthFloor) {
    std::uint64_t boost = std::min<std::uint64_t>(_chosen.StreamWindow, fair / 2);
    if (st.readRate > 0) {
      boost = std::min(boost, static_cast<std::uint64_t>(seconds(kReaderHorizon) * 4 * st.readRate));
    }
    if (st.readerBound) boost = 0;
    t = std::max(t, boost);
  }
  t = std::max(t, initial);
  if (st.readerBound) {
    const auto cap = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(seconds(kReaderHorizon) * st.readRate));
    t = std::max(std::min(cap, t), initial);
  }
  p.target = t;
  p.want = rel + t;
  if (st.edge < p.want) {
    std::uint64_t available = free;
    if (st.edge >= rel && st.edge - rel >= fair) available = available > reserve ? available - reserve : 0;
    p.grow = std::min(available, p.want - st.edge);
  }
  return p;
}

void Session2::readerPace(Stream2& st, time::MonoTime now, bool lagging, std::uint64_t rel) {
  ++st.readWin;
  if (lagging) ++st.readLag;
  if (st.readAt == time::MonoTime{}) {
    st.readAt = now;
    st.readMark = rel;
    return;
  }
  const time::Duration elapsed = now - st.readAt;
  if (elapsed < kReadRateWindow) return;
  if (elapsed <= kQuietGap || st.readLag > 0) {
    const double r = static_cast<double>(rel - std::min(rel, st.readMark)) / seconds(elapsed);
    st.readRate = std::max(r, st.readPrev);
    st.readPrev = r;
    if (st.readWin >= 2 && 2 * st.readLag >= st.readWin) {
      st.readerBound = true;
      st.readKept = 0;
    } else if (8 * st.readLag < st.readWin) {
      if (++st.readKept > 1) st.readerBound = false;
    }
  } else {
    st.readRate = st.readPrev = 0;
    st.readerBound = false;
    st.readKept = 0;
  }
  st.readAt = now;
  st.readMark = rel;
  st.readLag = st.readWin = 0;
}

void Session2::grant(Stream2& st, time::MonoTime now) {
  const std::uint64_t rel = st.consumed;
  auto window = [&] { return st.edge > st.rcvd ? st.edge - st.rcvd : 0; };
  if (st.ctrl) {
    st.edge = std::max(st.edge, rel + _ctrlReserve);
    st.lastWin = window();
    return;
  }
  if (st.finRecv) {
    st.starved = false;
    st.lastWin = window();
    return;
  }
  const std::uint64_t prevWin = st.lastWin;
  const std::uint64_t held = st.heldB;
  const bool lagging = st.readyFrom != time::MonoTime{} && now - st.readyFrom > kReaderLagAge;
  readerPace(st, now, lagging, rel);
  if (st.rcvd - st.growMark >= std::max<std::uint64_t>(st.target, 1)) {
    if (now - st.growAt < kGrowthWindow && held < st.target / 2) {
      st.target = std::min<std::uint64_t>(2 * st.target, _chosen.StreamWindow);
    }
    st.growMark = st.rcvd;
    st.growAt = now;
  }
  const Plan p = plan(st, rel);
  st.target = p.target;
  if (p.grow > 0) {
    const std::uint64_t before = granted(st);
    st.edge += p.grow;
    _grantedOut = _grantedOut - std::min(_grantedOut, before) + granted(st);
  }
  st.starved = st.edge < p.want;
  st.lastWin = window();
  st.lastAlloc = st.target;
  if (prevWin < kReopenBelow && st.lastWin >= kReopenBelow) {
    st.reopenAt = now + kReopenRepeat;
    st.reopenShots = 2;
    st.reopenSince = now;
  }
}

std::uint64_t Session2::advertiseSession() {
  // What the destinations took of everything received, plus the whole budget.
  _sEdge = std::max(_sEdge, _sReleased + _dataBudget);
  _lastSOut = _sEdge - std::min(_sEdge, _sRcvd);
  _relSinceSAdv = 0;
  return _sEdge;
}

bool Session2::readNeedsAck(const Stream2& st) const {
  const std::uint64_t streamWindow = _chosen.StreamWindow;
  if (!_credit) return st.readSince >= streamWindow / 4 || st.lastWin < kReopenBelow;
  const std::uint64_t threshold = std::min(std::max(st.lastAlloc / 4, kGrowthFloor), streamWindow / 4);
  if (st.readSince >= threshold || st.lastWin < kReopenBelow) return true;
  if (st.ctrl) return false;
  if (_relSinceSAdv >= _dataBudget / 8) return true;
  return _lastSOut < _dataBudget / 4;
}

time::MonoTime Session2::creditRound(time::MonoTime now) {
  time::MonoTime next = now + std::chrono::hours(1);
  if (!_credit) return next;
  if (_sessAck) {
    _sessAck = false;
    if (auto ctrl = _streams.find(0); ctrl != _streams.end()) queueAck(ctrl->second->ackCarrier, 0);
  }
  if (_scanAt == time::MonoTime{} || now >= _scanAt) {
    _scanAt = now + kScanEvery;
    _activeRecv = 0;
    _idleOut = 0;
    for (const auto& [id, st] : _streams) {
      if (st->ctrl) continue;
      const bool active = (st->lastDataAt != time::MonoTime{} && now - st->lastDataAt < kActiveWithin) || st->heldB > 0;
      st->countedActive = active;
      if (active) {
        ++_activeRecv;
      } else if (st->rcvd > 0) {
        _idleOut += granted(*st);
      }
    }
  }
  if (!_streams.empty()) next = std::min(next, _scanAt);
  // Starved streams the free budget can feed get an acknowledgement now; it carries the grant.
  const std::uint64_t used = committed();
  std::uint64_t free = _dataBudget > used ? _dataBudget - used : 0;
  std::size_t chosen = 0;
  for (const auto& [id, st] : _streams) {
    if (free < kRegrantMinFree || chosen >= kRegrantStreams) break;
    if (!st->starved) continue;
    if (st->finRecv) {
      st->starved = false;
      continue;
    }
    const Plan p = plan(*st, st->consumed);
    const std::uint64_t need = p.want > st->edge ? p.want - st->edge : 0;
    if (p.grow > 0 && p.grow >= std::min(need, kRegrantMinFree)) {
      queueAck(st->ackCarrier, st->id);
      free -= std::min(free, p.grow);
      ++chosen;
    }
  }
  for (const auto& [id, st] : _streams) {
    if (st->reopenShots <= 0) continue;
    if (st->lastDataAt > st->reopenSince) {
      st->reopenShots = 0;
      continue;
    }
    if (now >= st->reopenAt) {
      --st->reopenShots;
      st->reopenAt = now + 2 * kReopenRepeat;
      queueAck(st->ackCarrier, st->id);
    }
    if (st->reopenShots > 0) next = std::min(next, st->reopenAt);
  }
  return next;
}

}  // namespace korvel::testing::draxo_node
