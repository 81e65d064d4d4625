/*
 * Keeps a fixed number of slots supplied with carrier sessions and opens flows over the live ones.
 * Each slot runs a loop that dials, registers the sessions, waits until they have ended and dials
 * again, while a monitor ends the pool on cancellation, on terminal failure of every slot, or
 * after too long without a session. Slot state is guarded by _mu, and coroutines wait for changes
 * through _changed. Parking drains all slots but the first: their idle sessions are closed and
 * their loops hold off dialling until the park ends.
 */
#include "native/draxo/pools/p1_pool.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/pools/flow_datagram_conn.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/ports/carrier_errors.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvel::core::pools {
namespace {

using runtime::CancelToken;
using runtime::Conn;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<Conn>>;

// How often a draining slot looks whether its carriers have fallen idle.
constexpr time::Duration kDrainPoll = std::chrono::seconds(1);

// The port of an ICMP echo endpoint.
constexpr std::uint16_t kEchoEndpointPort = 1;

// What a lost slot reports when its carriers ended without a word.
Error closedCarrierError() { return Error::make(runtime::ErrorKind::closed, "DRAXO carrier closed"); }

bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

// "<what> (carrier failure: <category><ssh cut>)" around `what`, keeping the last failure
// reachable beneath it.
Error carrierFailure(const Error& what, const Error& last) {
  // With no recorded failure, the category is judged from `what` itself.
  const Error& judged = last ? last : what;
  std::string text = what.message() + " (carrier failure: " + ports::carrierCategory(judged) +
                     ports::sshCutSuffix(judged) + ")";
  // The kind stays that of `what`, so a startup time-out still reads as deadlineExceeded whatever
  // failure is joined beneath it.
  return Error::wrapping(last ? Error::join({what, last}) : what, std::move(text), what.kind());
}

// Drops the address family: "tcp6" becomes "tcp". Other names give nullopt, which dial() reports
// as an invalid argument.
std::optional<std::string> flowNetwork(const std::string& network) {
  if (network == "tcp" || network == "tcp4" || network == "tcp6") return std::string("tcp");
  if (network == "udp" || network == "udp4" || network == "udp6") return std::string("udp");
  return std::nullopt;
}

}  // namespace

// At least one slot is created even for zero or less: SetParked reads _slots.front(), and the
// all-terminal test would hold at once on an empty list. _done hangs off the background token, so
// cancelling the parent does not fire it directly; finish() does that after storing the result.
p1Pool::p1Pool(runtime::Runtime& rt, const CancelToken& parent, int slots, SlotDialFunc dial, PoolTiming timing)
    : _rt(rt),
      _dial(std::move(dial)),
      _timing(timing),
      _ctx(parent.withCancel()),
      _done(CancelToken::background().withCancel()),
      _slots(static_cast<std::size_t>(std::max(slots, 1))) {}

p1Pool::~p1Pool() {
  _ctx.cancel();
  _done.cancel();
}

// Must be called once, on a pool already owned by a shared_ptr, because shared_from_this() needs
// an owner. The spawned coroutines then keep the pool alive, so dropping outside references does
// not stop it; Close() or the parent's cancellation does.
void p1Pool::start() {
  for (int slot = 0; slot < slotCount(); ++slot) _rt.spawn(slotLoop(shared_from_this(), slot));
  _rt.spawn(monitor(shared_from_this()));
}

// Leaves the loop only on cancellation or a terminal failure. Failed dials wait redialMin, then
// twice that, then four times, up to redialMax; a dial that yields sessions resets the wait.
asio::awaitable<void> p1Pool::slotLoop(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  time::Duration backoff = pool->_timing.redialMin;
  // The sink travels in the dial context and may outlive the pool, so it holds no ownership; a
  // session arriving after the pool is gone is closed instead of left open.
  std::weak_ptr<p1Pool> weak = pool;
  while (!ctx.isDone()) {
    auto parkedWait = waitWhileDraining(pool, slot);
    if (co_await std::move(parkedWait)) break;
    LateSessionSink sink = [weak, slot](draxo::SessionPtr session) {
      if (auto owner = weak.lock()) {
        owner->addSession(slot, std::move(session));
      } else if (session) {
        session->Close();
      }
    };
    const CancelToken dialCtx = withLateSink(ctx, std::move(sink));
    {
      std::lock_guard lock(pool->_mu);
      pool->_slots[static_cast<std::size_t>(slot)].dials++;
    }
    auto dialling = pool->_dial(dialCtx, slot);
    Result<ports::CarrierSessions> got = co_await std::move(dialling);
    // A dial can succeed after cancellation. Its sessions are not in any slot yet, so finish()
    // cannot reach them and they must be closed here.
    if (ctx.isDone()) {
      if (got) ports::closeCarrierSessions(*got);
      break;
    }
    if (got && !got->empty()) {
      for (auto& session : *got) pool->addSession(slot, session);
      // Parked while it dialled: the new carriers drain like the others.
      pool->ensureDrainer(slot);
      backoff = pool->_timing.redialMin;
      // Returns only when the slot has no live session left, so losing one of two sessions does
      // not cause a redial.
      const Error lost = co_await waitSlotLost(pool, slot);
      if (ctx.isDone()) break;
      // A drained slot waits for the park to end at the top of the loop.
      if (pool->slotDraining(slot)) continue;
      // The kept carrier lost: the park ends here, the other slots dial again.
      if (slot == 0) pool->liftPark();
      // A carrier the node ended for good (revoked, expired, denied) is not redialled.
      const bool terminal = isTerminal(lost);
      pool->recordFailure(slot, lost, terminal);
      if (terminal) break;
      // After a loss the pause is redialMin, not the growing backoff, which applies to failed
      // dials alone.
      const Error paused = co_await runtime::sleepFor(pool->_rt, pool->_timing.redialMin, ctx);
      if (paused) break;
      continue;
    }
    const Error err = got ? Error::make(runtime::ErrorKind::other, "carrier dial opened no session") : got.error();
    // A terminal failure ends this slot's loop only; the other slots carry on, and the monitor
    // ends the pool once all are terminal.
    const bool terminal = isTerminal(err);
    pool->recordFailure(slot, err, terminal);
    if (terminal) break;
    const Error paused = co_await runtime::sleepFor(pool->_rt, backoff, ctx);
    if (paused) break;
    backoff = std::min(backoff * 2, pool->_timing.redialMax);
  }
}

// Watches the slot's first live session and picks again after each end, so sessions delivered late
// prolong the wait. The result is the error to report for the loss, or the context's error on
// cancellation.
asio::awaitable<Error> p1Pool::waitSlotLost(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  Error last = closedCarrierError();
  for (;;) {
    draxo::SessionPtr session = pool->liveSessionOf(slot);
    if (!session) co_return last;
    runtime::Select select;
    auto& ended = select.done(ctx);
    select.done(session->Done());
    co_await select.wait();
    if (ended.fired()) co_return ctx.err();
    // A terminal end outranks the others: one carrier failing aborts the connection
    // under its sibling channels, which then end as merely closed.
    if (Error why = session->Err(); why && !isTerminal(last)) last = why;
  }
}

// Judges the pool as a whole, in this order: already finished, cancelled, all slots terminal, then
// too long without a session. Only the terminal case forbids reconnecting.
asio::awaitable<void> p1Pool::monitor(std::shared_ptr<p1Pool> pool) {
  const CancelToken ctx = pool->_ctx.token;
  std::optional<time::MonoTime> noneSince;
  for (;;) {
    std::uint64_t generation = 0;
    bool up = false, allTerminal = true, finished = false;
    Error terminalErr, lastErr;
    {
      std::lock_guard lock(pool->_mu);
      // Read under the same lock as the state below, so a change made after unlocking no longer
      // matches this generation and the wait does not miss it.
      generation = pool->_changed.generation();
      finished = pool->_finished;
      up = !pool->liveSessionsLocked().empty();
      for (const auto& slot : pool->_slots) allTerminal = allTerminal && slot.terminal;
      terminalErr = pool->_terminalErr;
      lastErr = pool->_lastErr;
    }
    if (finished) co_return;
    if (ctx.isDone()) {
      pool->finish(ctx.cause(), true);
      co_return;
    }
    if (allTerminal) {
      pool->finish(terminalErr, false);
      co_return;
    }
    if (up) {
      noneSince.reset();
    } else if (!noneSince) {
      noneSince = pool->_rt.now();
    }
    runtime::Select select;
    select.done(ctx);
    select.change(pool->_changed, generation);
    // Counted from the start of the empty spell, not from this wake-up: if sessions vanish at t
    // and a failed dial wakes the loop at t + lossLimit/2, the limit still falls at t + lossLimit.
    runtime::Case* lost = noneSince ? &select.at(pool->_rt, *noneSince + pool->_timing.lossLimit) : nullptr;
    co_await select.wait();
    // Counts again because a session may have been added while the timer was firing.
    if (lost && lost->fired() && pool->Count() == 0) {
      pool->finish(carrierFailure(ErrNoCarrier(), lastErr), true);
      co_return;
    }
  }
}

// Returns true when the slot loop should end and false when it may dial. Slot 0 is never marked as
// draining, so it passes straight through.
asio::awaitable<bool> p1Pool::waitWhileDraining(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  for (;;) {
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(pool->_mu);
      generation = pool->_changed.generation();
      if (!pool->_slots[static_cast<std::size_t>(slot)].draining) co_return ctx.isDone();
    }
    if (ctx.isDone()) co_return true;
    runtime::Select select;
    select.done(ctx);
    select.change(pool->_changed, generation);
    co_await select.wait();
  }
}

// Closes a draining slot's sessions as they fall idle, looking again every kDrainPoll, until the
// park ends, the pool is cancelled or no live session is left.
asio::awaitable<void> p1Pool::drainSlot(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  for (;;) {
    std::vector<draxo::SessionPtr> sessions;
    {
      std::lock_guard lock(pool->_mu);
      auto& state = pool->_slots[static_cast<std::size_t>(slot)];
      // The drainer flag is cleared under the lock that saw the reason to stop, so a later park
      // sees either a running drainer or a cleared flag and starts a new one.
      if (!state.draining || ctx.isDone()) {
        state.drainer = false;
        co_return;
      }
      for (const auto& session : state.sessions) {
        if (sessionLive(session)) sessions.push_back(session);
      }
      if (sessions.empty()) {
        state.drainer = false;
        co_return;
      }
    }
    // A carrier that still carries flows is left to finish them: parking never cuts a flow.
    for (const auto& session : sessions) {
      if (session->Stats().Flows == 0) (void)session->Close();
    }
    auto pause = runtime::sleepFor(pool->_rt, kDrainPoll, ctx);
    if (co_await std::move(pause)) {
      std::lock_guard lock(pool->_mu);
      pool->_slots[static_cast<std::size_t>(slot)].drainer = false;
      co_return;
    }
  }
}

void p1Pool::ensureDrainer(int slot) {
  {
    std::lock_guard lock(_mu);
    auto& state = _slots[static_cast<std::size_t>(slot)];
    // At most one drainer runs per slot: the flag is tested and set under one lock, before the
    // spawn.
    if (!state.draining || state.drainer || _finished) return;
    state.drainer = true;
  }
  _rt.spawn(drainSlot(shared_from_this(), slot));
}

void p1Pool::SetParked(bool on) {
  std::vector<int> drain;
  {
    std::lock_guard lock(_mu);
    if (_finished) return;
    if (on) {
      bool firstUp = false;
      for (const auto& session : _slots.front().sessions) firstUp = firstUp || sessionLive(session);
      // Parking needs a second slot to drain and a live session in slot 0 to carry on with.
      // Otherwise the request is dropped, not remembered.
      if (_slots.size() < 2 || !firstUp) return;
      _parked = true;
      for (std::size_t slot = 1; slot < _slots.size(); ++slot) {
        _slots[slot].draining = true;
        // After park, unpark and park again within one poll, the earlier drainer is still there;
        // it finds the flag set again and simply continues.
        if (!_slots[slot].drainer) {
          _slots[slot].drainer = true;
          drain.push_back(static_cast<int>(slot));
        }
      }
    } else {
      _parked = false;
      for (auto& slot : _slots) slot.draining = false;
    }
  }
  for (int slot : drain) _rt.spawn(drainSlot(shared_from_this(), slot));
  // On unparking, this wakes the slot loops held in waitWhileDraining.
  _changed.notify();
}

void p1Pool::attachSaver(std::shared_ptr<ParkingSaver> saver) {
  std::lock_guard lock(_mu);
  _saver = saver;
}

std::shared_ptr<ParkingSaver> p1Pool::saver() const {
  std::lock_guard lock(_mu);
  // The pool does not keep the saver alive, so the result may be null and callers test it.
  return _saver.lock();
}

bool p1Pool::slotDraining(int slot) const {
  std::lock_guard lock(_mu);
  return _slots[static_cast<std::size_t>(slot)].draining;
}

bool p1Pool::parkedNow() const {
  std::lock_guard lock(_mu);
  return _parked;
}

std::vector<bool> p1Pool::drainingSlots() const {
  std::lock_guard lock(_mu);
  std::vector<bool> out;
  for (const auto& slot : _slots) out.push_back(slot.draining);
  return out;
}

std::size_t p1Pool::slotCarriers(int slot) const {
  std::lock_guard lock(_mu);
  std::size_t n = 0;
  for (const auto& session : _slots[static_cast<std::size_t>(slot)].sessions) n += sessionLive(session) ? 1 : 0;
  return n;
}

// Ends the park from the pool's side when slot 0 has lost its sessions. Unlike SetParked(false) it
// also tells the saver, and the _parked test makes that at most once per park.
void p1Pool::liftPark() {
  {
    std::lock_guard lock(_mu);
    if (!_parked || _finished || _ctx.token.isDone()) return;
    _parked = false;
    for (auto& slot : _slots) slot.draining = false;
  }
  _changed.notify();
  if (auto s = saver()) s->lifted();
}

// Asks the saver to end the park once the kept sessions carry too many flows; the pool's own flags
// stay untouched here. The limit itself is still allowed: with wakeFlows() at 24, 24 flows stay
// parked and 25 wake.
void p1Pool::checkParkedFlows() {
  std::vector<draxo::SessionPtr> kept;
  {
    std::lock_guard lock(_mu);
    if (!_parked) return;
    kept = keptSessionsLocked();
  }
  auto s = saver();
  if (!s || !s->parked()) return;
  std::size_t flows = 0;
  for (const auto& session : kept) flows += session->Stats().Flows;
  if (flows > s->wakeFlows()) s->unpark("flows");
}

// The caller must hold _mu. With no slot draining, this gives the same list as
// liveSessionsLocked().
std::vector<draxo::SessionPtr> p1Pool::keptSessionsLocked() const {
  std::vector<draxo::SessionPtr> kept;
  for (const auto& slot : _slots) {
    if (slot.draining) continue;
    for (const auto& session : slot.sessions) {
      if (sessionLive(session)) kept.push_back(session);
    }
  }
  return kept;
}

void p1Pool::addSession(int slot, draxo::SessionPtr session) {
  if (!session) return;
  {
    std::lock_guard lock(_mu);
    // Once finished, the slot lists have been emptied for good, so the session stays in the local
    // variable and is closed below, outside the lock.
    if (!_finished) {
      _slots[static_cast<std::size_t>(slot)].sessions.push_back(std::move(session));
      session = nullptr;
    }
  }
  if (session) session->Close();
  _changed.notify();
}

// Also removes ended sessions from the slot. Null means that the slot is lost.
draxo::SessionPtr p1Pool::liveSessionOf(int slot) {
  draxo::SessionPtr live;
  bool dropped = false;
  {
    std::lock_guard lock(_mu);
    auto& sessions = _slots[static_cast<std::size_t>(slot)].sessions;
    const auto before = sessions.size();
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [](const draxo::SessionPtr& s) { return !sessionLive(s); }),
                   sessions.end());
    dropped = sessions.size() != before;
    if (!sessions.empty()) live = sessions.front();
  }
  // Lets the monitor count again and start its clock if that was the last session.
  if (dropped) _changed.notify();
  return live;
}

// The caller must hold _mu. Draining slots are included, so a pool left with only those still
// counts as up.
std::vector<draxo::SessionPtr> p1Pool::liveSessionsLocked() const {
  std::vector<draxo::SessionPtr> live;
  for (const auto& slot : _slots) {
    for (const auto& session : slot.sessions) {
      if (sessionLive(session)) live.push_back(session);
    }
  }
  return live;
}

void p1Pool::recordFailure(int slot, const Error& err, bool terminal) {
  {
    std::lock_guard lock(_mu);
    _lastErr = err;
    if (terminal) {
      _slots[static_cast<std::size_t>(slot)].terminal = true;
      // The first terminal error is kept as the pool's final reason, whereas _lastErr follows the
      // latest failure.
      if (!_terminalErr) _terminalErr = err;
    }
  }
  _changed.notify();
}

// The first call decides the outcome; later ones return without touching the error or the
// reconnect flag. Both are stored before _done is cancelled, so whoever wakes on that token reads
// final values.
void p1Pool::finish(Error err, bool reconnect) {
  std::vector<draxo::SessionPtr> sessions;
  {
    std::lock_guard lock(_mu);
    if (_finished) return;
    _finished = true;
    _err = std::move(err);
    _reconnect = reconnect;
    for (auto& slot : _slots) {
      sessions.insert(sessions.end(), slot.sessions.begin(), slot.sessions.end());
      slot.sessions.clear();
    }
  }
  ports::closeCarrierSessions(sessions);
  _ctx.cancel();
  _done.cancel();
  _changed.notify();
}

std::size_t p1Pool::Count() const {
  std::lock_guard lock(_mu);
  return liveSessionsLocked().size();
}

Error p1Pool::Err() const {
  std::lock_guard lock(_mu);
  return _err;
}

bool p1Pool::CanReconnect() const {
  std::lock_guard lock(_mu);
  return _reconnect;
}

// A deliberate close leaves no error and keeps reconnecting allowed.
void p1Pool::Close() { finish({}, true); }

std::vector<int> p1Pool::slotDials() const {
  std::lock_guard lock(_mu);
  std::vector<int> dials;
  for (const auto& slot : _slots) dials.push_back(slot.dials);
  return dials;
}

p1Pool::startupView p1Pool::startup() const {
  std::lock_guard lock(_mu);
  startupView view;
  // Taken with the state under one lock, so the startup wait can detect whatever changes after
  // this snapshot.
  view.generation = _changed.generation();
  view.up = !liveSessionsLocked().empty();
  view.allTerminal = true;
  for (const auto& slot : _slots) view.allTerminal = view.allTerminal && slot.terminal;
  view.terminalErr = _terminalErr;
  view.lastErr = _lastErr;
  return view;
}

// Tries the live sessions in turn, each at most once, and moves on only when a session died during
// the attempt. The copied list lets it wait without holding _mu.
asio::awaitable<Result<std::shared_ptr<draxo::Flow>>> p1Pool::openFlow(std::shared_ptr<p1Pool> pool,
                                                                       CancelToken token, std::string network,
                                                                       draxo::Endpoint endpoint) {
  std::vector<draxo::SessionPtr> live;
  bool parked = false;
  {
    std::lock_guard lock(pool->_mu);
    parked = pool->_parked;
    // Draining carriers take no new flows; they are the last resort when nothing else is up.
    live = pool->keptSessionsLocked();
    if (live.empty()) live = pool->liveSessionsLocked();
  }
  if (live.empty()) co_return ErrNoCarrier();
  // Spreads flows round robin: with three live sessions and _next at 4, first is 1 and the order
  // becomes 1, 2, 0. The empty check above keeps the modulo from dividing by zero.
  const std::size_t first = pool->_next.fetch_add(1) % live.size();
  std::rotate(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(first), live.end());
  Error lastErr = ErrNoCarrier();
  for (const auto& session : live) {
    // A session may have ended while an earlier attempt was being awaited.
    if (!sessionLive(session)) continue;
    auto opening = session->DialEndpoint(token, network, endpoint);
    Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
    if (flow) {
      if (parked) pool->checkParkedFlows();
      co_return flow;
    }
    lastErr = flow.error();
    if (token.isDone()) co_return lastErr;
    // The node answered for this destination: another carrier would hear the same.
    if (sessionLive(session)) co_return lastErr;
  }
  co_return lastErr;
}

asio::awaitable<ConnResult> p1Pool::dial(CancelToken token, std::string network, std::string address) {
  const auto kind = flowNetwork(network);
  if (!kind) co_return Error::make(runtime::ErrorKind::invalidArgument, "unknown network " + network);
  Result<draxo::Endpoint> endpoint = draxo::ParseEndpoint(address);
  if (!endpoint) co_return endpoint.error();
  auto opening = openFlow(shared_from_this(), std::move(token), *kind, std::move(*endpoint));
  Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
  if (!flow) co_return flow.error();
  // UDP flows are wrapped as datagram connections; TCP flows are handed out as they are.
  if (*kind == "udp") co_return std::shared_ptr<Conn>(std::make_shared<flowDatagramConn>(std::move(*flow)));
  co_return std::shared_ptr<Conn>(std::move(*flow));
}

// Accepts only an IP literal, no host name. The echo endpoint is opened as a "udp" flow marked
// ICMPEcho, hence the datagram wrapper.
asio::awaitable<ConnResult> p1Pool::DialICMP(CancelToken token, std::string peer) {
  const auto ip = runtime::parseIpLiteral(peer);
  if (!ip) co_return Error::make(runtime::ErrorKind::invalidArgument, "ICMP peer is no IP address: " + peer);
  draxo::Endpoint endpoint;
  endpoint.Host = runtime::unmapAddress(*ip).to_string();
  endpoint.Port = kEchoEndpointPort;
  endpoint.ICMPEcho = true;
  auto opening = openFlow(shared_from_this(), std::move(token), "udp", std::move(endpoint));
  Result<std::shared_ptr<draxo::Flow>> flow = co_await std::move(opening);
  if (!flow) co_return flow.error();
  co_return std::shared_ptr<Conn>(std::make_shared<flowDatagramConn>(std::move(*flow)));
}

// Succeeds as soon as one session is live, while the remaining slots go on dialling in the
// background. Each failure path closes the pool first, since its coroutines own it and would
// otherwise keep dialling.
asio::awaitable<Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt, CancelToken ctx,
                                                                           int slots, SlotDialFunc dial,
                                                                           time::Duration limit, PoolTiming timing) {
  auto pool = std::make_shared<p1Pool>(rt, ctx, slots, std::move(dial), timing);
  pool->start();
  // A fixed point in time, so repeated wake-ups from failing slots do not extend the limit.
  const time::MonoTime deadline = rt.now() + limit;
  for (;;) {
    const p1Pool::startupView view = pool->startup();
    if (view.up) co_return pool;
    if (view.allTerminal) {
      // Does nothing if the monitor has already finished the pool for the same reason.
      pool->Close();
      co_return view.terminalErr;
    }
    if (ctx.isDone()) {
      pool->Close();
      co_return ctx.err();
    }
    if (rt.now() >= deadline) {
      pool->Close();
      co_return carrierFailure(Error::make(runtime::ErrorKind::deadlineExceeded), view.lastErr);
    }
    runtime::Select select;
    select.done(ctx);
    select.change(pool->changed(), view.generation);
    select.at(rt, deadline);
    co_await select.wait();
  }
}

asio::awaitable<Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt, CancelToken ctx,
                                                                           int slots, SlotDialFunc dial,
                                                                           time::Duration limit) {
  return newPoolWithStartupTimeout(rt, std::move(ctx), slots, std::move(dial), limit, PoolTiming{});
}

}  // namespace korvel::core::pools
