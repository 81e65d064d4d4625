// The end of a session: fail, the polite close, the go-away and the end-of-session line.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lib/crypto/big_endian.h"
#include "lib/crypto/hex.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/time/duration_text.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// How long Close waits for the node to end the session after its go-away.
constexpr time::Duration closeWait = 150ms;
// What GoAway waits beyond the drain before it ends the session itself.
constexpr time::Duration goAwayGrace = 300ms;

std::string megabytes(std::uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

// The cGoAway payload: the 16-bit code and the drain in milliseconds, both big-endian.
ctrlMsg goAwayMsg(std::uint16_t code, std::uint32_t drainMs) {
  ctrlMsg m;
  m.t = ctrlType::cGoAway;
  m.payload.resize(6);
  crypto::storeBe16(m.payload.data(), code);
  crypto::storeBe32(m.payload.data() + 2, drainMs);
  return m;
}

asio::awaitable<void> sendDetached(std::shared_ptr<Session> s, ctrlMsg m) { (void)co_await s->sendCtrl(std::move(m)); }

}  // namespace

void Session::fail(runtime::Error e) {
  bool first = false;
  std::call_once(endOnce, [&first] { first = true; });
  if (!first) return;
  if (!e) e = runtime::closedError();
  {
    std::lock_guard lock(errMu);
    err = e;
  }
  done.cancel();
  if (cancel) cancel();

  std::vector<carrierRef> taken;
  std::map<std::uint32_t, streamRef> gone;
  lostCarriers lostAtEnd;
  {
    std::lock_guard lock(mu);
    taken.swap(carriers);
    for (const auto& c : taken) c->dead = true;
    lostAtEnd = lost;
    gone.swap(streams);
    for (const auto& [sid, st] : gone) st->releaseSend();
    sendSet.clear();
    ackSet.clear();
    unackSet.clear();
    ackWatch.clear();
    starved.clear();
    // The control stream stays: writers of control messages read it without the lock.
  }
  // The last ranking holds the carriers; the datagram path reads it without the lock.
  ranking.store(std::make_shared<const draxo2::ranking>());
  for (const auto& c : taken) c->close();
  for (const auto& [sid, st] : gone) st->fail(e);
  std::map<std::uint32_t, std::shared_ptr<assoc>> assocsTaken;
  {
    std::unique_lock lock(amu);
    assocsTaken.swap(assocs);
  }
  for (const auto& [aid, a] : assocsTaken) a->fail(e);
  budgetFreed();
  if (cfg.Logf) logf(endLine(e, lostAtEnd, taken));
}

std::string Session::endLine(const runtime::Error& e, const lostCarriers& lostAtEnd,
                             const std::vector<carrierRef>& attached) const {
  std::string sent;
  for (const auto& l : lostAtEnd.list) sent += " c" + std::to_string(l.id) + "=" + megabytes(l.sent) + "MB";
  if (lostAtEnd.more > 0) {
    sent += " +" + std::to_string(lostAtEnd.more) + " more=" + megabytes(lostAtEnd.moreSent) + "MB";
  }
  for (const auto& c : attached) {
    sent += " c" + std::to_string(c->id) + "=" + megabytes(c->sentBytes.load(std::memory_order_relaxed)) + "MB";
  }
  const auto ms = [](std::uint64_t ns) {
    return time::durationText(std::chrono::round<std::chrono::milliseconds>(time::Duration(static_cast<std::int64_t>(ns))));
  };
  const auto n = [](const sessionStats::counter& c) { return std::to_string(sessionStats::get(c)); };
  return "draxo2: session " + crypto::hexEncode(crypto::ByteView(id.data(), 4)) + " ended: " + e.message() + " (sent" +
         sent + "; spilled " + n(stats.spilled) + ", " + n(stats.spilledPaced) + " with interactive traffic; recovery copies " +
         n(stats.recoveryCopies) + "; copies " +
         std::to_string(sessionStats::get(stats.hedgedChunks) + sessionStats::get(stats.dupDatagrams)) +
         "; credit wait " + ms(sessionStats::get(stats.creditWaitNs)) + ", longest " +
         ms(sessionStats::get(stats.creditWaitMaxNs)) + ", probes " + n(stats.creditProbes) + ", ack copies " +
         n(stats.ackCopies) + ")";
}

asio::awaitable<runtime::Error> Session::Close() {
  auto self = shared_from_this();
  if (self->done.token.isDone()) co_return runtime::Error{};
  // The go-away is written by a task of its own: a control stream that cannot take it
  // now must not hold the close beyond its wait.
  self->rt.spawn(sendDetached(self, goAwayMsg(0, 0)));
  {
    runtime::Select select;
    select.done(self->done.token);
    select.after(self->rt, closeWait);
    co_await select.wait();
  }
  self->fail(runtime::closedError());
  co_return runtime::Error{};
}

asio::awaitable<void> Session::GoAway(std::uint16_t code, time::Duration drain) {
  auto self = shared_from_this();
  const auto drainMs = std::clamp<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(drain).count(), 0,
                                                kMaxGoAwayDrainMs);
  // The end is counted from the announcement, whatever the write of it waits for.
  const time::MonoTime endAt = self->now() + std::max(drain, time::Duration::zero()) + goAwayGrace;
  self->draining.store(true, std::memory_order_relaxed);
  std::weak_ptr<Session> weak = self;
  self->rt.scheduleAt(endAt, [weak, code] {
    if (auto s = weak.lock()) s->fail(draxo::Code(code).err());
  });
  co_await self->sendCtrl(goAwayMsg(code, static_cast<std::uint32_t>(drainMs)));
}

}  // namespace korvel::core::draxo2
