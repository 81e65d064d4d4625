#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/pools/jitter.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "native/draxo/sshcarrier/ports/tracked_carrier_conn.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvel::core::pools {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;

// What a lost slot reports when its carriers ended without a word.
Error closedCarrierError() { return Error::make(runtime::ErrorKind::closed, "DRAXO carrier closed"); }

bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

// "<what> (carrier failure: <category><ssh cut>)" around `what`, keeping the failure
// reachable beneath it.
Error carrierFailure(const Error& what, const Error& failure) {
  std::string text = what.message() + " (carrier failure: " + ports::carrierCategory(failure) +
                     ports::sshCutSuffix(failure) + ")";
  return Error::wrapping(Error::join({what, failure}), std::move(text), what.kind());
}

// Why a carrier's sessions ended: a terminal code first (one channel refused for good
// aborts the connection under its siblings, which may then end by mere closing or end of
// stream, and the refusal must not be lost), then the first error that says more than
// "closed", then the first error at all.
Error firstError(const std::vector<draxo::SessionPtr>& sessions) {
  Error telling, closed;
  for (const auto& session : sessions) {
    Error why = session->Err();
    if (!why) continue;
    if (isTerminal(why)) return why;
    if (!runtime::is(why, runtime::ErrorKind::closed)) {
      if (!telling) telling = why;
    } else if (!closed) {
      closed = why;
    }
  }
  return telling ? telling : closed;
}

// "2m0s": the degraded grace as the failure text writes it.
std::string graceText(time::Duration d) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  std::string text;
  if (secs >= 60) text = std::to_string(secs / 60) + "m";
  return text + std::to_string(secs % 60) + "s";
}

// Bounds one carrier dial: cancels the attempt when the limit passes before `stop` ends.
asio::awaitable<void> dialLimit(runtime::Runtime& rt, runtime::WithCancel attempt, CancelToken stop,
                                time::Duration limit) {
  runtime::Select select;
  select.done(stop);
  select.done(attempt.token);
  auto& passed = select.after(rt, limit);
  co_await select.wait();
  if (passed.fired()) attempt.cancel();
}

}  // namespace

p1Pool::p1Pool(runtime::Runtime& rt, const CancelToken& parent, int slots, SlotDialFunc dial, PoolTiming timing,
               PoolHooks hooks)
    : _rt(rt),
      _dial(std::move(dial)),
      _timing(timing),
      _random(hooks.random ? *hooks.random : crypto::defaultRandomSource()),
      _ctx(parent.withCancel()),
      _done(CancelToken::background().withCancel()),
      _health(rt, std::move(hooks.sampler)),
      _slots(static_cast<std::size_t>(std::max(slots, 1))),
      _parkWake(CancelToken::background().withCancel()),
      _drain(new std::atomic<bool>[_slots.size()]),
      _parkClose(new std::atomic<bool>[_slots.size()]),
      _parkedSlot(new std::atomic<bool>[_slots.size()]) {
  for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
    _drain[slot].store(false);
    _parkClose[slot].store(false);
    _parkedSlot[slot].store(false);
  }
}

p1Pool::~p1Pool() {
  _ctx.cancel();
  _done.cancel();
}

time::Duration p1Pool::jitter(time::Duration d) { return jittered(d, _random); }

void p1Pool::start() {
  {
    std::lock_guard lock(_mu);
    _slotTasks = slotCount();
  }
  // The health pass moves the flows of a carrier stalled long enough.
  std::weak_ptr<p1Pool> weak = shared_from_this();
  _health.setRehome([weak](const draxo::SessionPtr& session, time::MonoTime now) {
    if (auto pool = weak.lock()) pool->rehomeFrom(session, now);
  });
  for (int slot = 0; slot < slotCount(); ++slot) _rt.spawn(slotTask(shared_from_this(), slot));
  _rt.spawn(watchCarriers(shared_from_this()));
  _rt.spawn(watchHealth(shared_from_this()));
}

asio::awaitable<void> p1Pool::slotTask(std::shared_ptr<p1Pool> pool, int slot) {
  // Slots start one after another so that a start does not open every carrier at once.
  bool ended = false;
  if (slot > 0) {
    auto pause = runtime::sleepFor(pool->_rt, slot * pool->_timing.slotStagger, pool->_ctx.token);
    ended = static_cast<bool>(co_await std::move(pause));
  }
  if (!ended) {
    auto supervising = supervise(pool, slot);
    co_await std::move(supervising);
  }
  bool last = false;
  {
    std::lock_guard lock(pool->_mu);
    last = --pool->_slotTasks == 0;
  }
  if (last) pool->fail(Error::make(runtime::ErrorKind::unreachable, "DRAXO carrier pool exhausted"));
}

asio::awaitable<void> p1Pool::supervise(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  time::Duration backoff = pool->_timing.redialMin;
  std::weak_ptr<p1Pool> weak = pool;
  for (;;) {
    {
      std::lock_guard lock(pool->_mu);
      if (ctx.isDone() || pool->_terminal || pool->_ended) co_return;
    }
    auto parkedWait = waitUnparked(pool, slot);
    if (!co_await std::move(parkedWait)) co_return;

    // The attempt's context lives as long as its carrier; cancelling it also stops the
    // opening of further sessions of that carrier.
    runtime::WithCancel attempt = ctx.withCancel();
    auto sinkState = std::make_shared<attemptSink>();
    LateSessionSink sink = [weak, slot, sinkState](draxo::SessionPtr session) {
      if (!session) return;
      std::unique_lock lock(sinkState->mu);
      auto owner = weak.lock();
      if (!owner || sinkState->torn) {
        lock.unlock();
        (void)session->Close();
        return;
      }
      (void)owner->addSessions(slot, {session});
    };
    const CancelToken dialCtx = withLateSink(attempt.token, std::move(sink));
    {
      std::lock_guard lock(pool->_mu);
      pool->_slots[static_cast<std::size_t>(slot)].dials++;
    }
    runtime::WithCancel dialDone = CancelToken::background().withCancel();
    pool->_rt.spawn(dialLimit(pool->_rt, attempt, dialDone.token, pool->_timing.carrierDialTimeout));
    auto dialling = pool->_dial(dialCtx, slot);
    Result<ports::CarrierSessions> got = co_await std::move(dialling);
    dialDone.cancel();
    if (ctx.isDone()) {
      if (got) ports::closeCarrierSessions(*got);
      attempt.cancel();
      co_return;
    }
    if (!got || got->empty()) {
      attempt.cancel();
      const Error err = got ? Error::make(runtime::ErrorKind::other, "carrier dial opened no session") : got.error();
      pool->noteLoss(slot, err);
      pool->recordFailure(err);
      if (isTerminal(err)) {
        pool->fail(err);
        co_return;
      }
      auto pause = runtime::sleepFor(pool->_rt, pool->jitter(backoff), ctx);
      if (co_await std::move(pause)) co_return;
      backoff = std::min(backoff * 2, pool->_timing.redialMax);
      continue;
    }

    pool->markSlot(slot, true);
    if (!pool->addSessions(slot, *got)) {
      attempt.cancel();
      co_return;
    }
    auto waiting = waitSlotLost(pool, slot);
    const Error lost = co_await std::move(waiting);
    {
      std::lock_guard lock(sinkState->mu);
      sinkState->torn = true;
    }
    std::vector<draxo::SessionPtr> sessions = pool->removeSlot(slot);
    bool closing = false;
    {
      std::lock_guard lock(pool->_mu);
      closing = pool->_closing;
    }
    if (ctx.isDone() || closing) {
      ports::closeCarrierSessions(sessions);
      attempt.cancel();
      co_return;
    }
    if (pool->parkedTeardown(slot)) {
      // Parking closed this carrier: no loss; the slot waits for the park to end.
      ports::closeCarrierSessions(sessions);
      attempt.cancel();
      backoff = pool->_timing.redialMin;
      continue;
    }
    // The carrier was lost: its port is held back for the next dial of that endpoint.
    for (const auto& session : sessions) {
      if (auto transport = session->Transport()) ports::markConnPortStalled(*transport, pool->_rt.clock());
    }
    pool->markSlot(slot, false);
    pool->noteLoss(slot, lost);
    pool->recordFailure(lost);
    ports::closeCarrierSessions(sessions);
    attempt.cancel();
    // The kept carrier lost: the park ends here, the other slots dial again.
    if (slot == 0) pool->liftPark();
    // A carrier the node ended for good (revoked, expired, denied) ends the pool.
    if (isTerminal(lost)) {
      pool->fail(lost);
      co_return;
    }
    // A loss redials at once; only consecutive dial failures back off.
    backoff = pool->_timing.redialMin;
  }
}

asio::awaitable<Error> p1Pool::waitSlotLost(std::shared_ptr<p1Pool> pool, int slot) {
  const CancelToken ctx = pool->_ctx.token;
  for (;;) {
    std::uint64_t generation = 0;
    std::vector<draxo::SessionPtr> sessions;
    {
      std::lock_guard lock(pool->_mu);
      generation = pool->_changed.generation();
      sessions = pool->slotSessionsLocked(slot);
    }
    if (sessions.empty()) co_return closedCarrierError();
    // One session ending tears the whole carrier down (parking closes all of them at once).
    const bool ended = std::any_of(sessions.begin(), sessions.end(), [](const auto& s) { return !sessionLive(s); });
    if (ended) {
      Error why = firstError(sessions);
      co_return why ? why : closedCarrierError();
    }
    if (ctx.isDone()) co_return ctx.err();
    runtime::Select select;
    auto& stop = select.done(ctx);
    select.change(pool->_changed, generation);
    for (const auto& session : sessions) {
      if (sessionLive(session)) select.done(session->Done());
    }
    co_await select.wait();
    if (stop.fired()) co_return ctx.err();
  }
}

asio::awaitable<void> p1Pool::watchEmpty(std::shared_ptr<p1Pool> pool) {
  const CancelToken ctx = pool->_ctx.token;
  const time::MonoTime deadline = pool->_rt.now() + pool->_timing.lossLimit;
  for (;;) {
    runtime::Select select;
    auto& poll = select.after(pool->_rt, pool->_timing.emptyPoll);
    select.done(ctx);
    select.done(pool->_done.token);
    auto& grace = select.at(pool->_rt, deadline);
    co_await select.wait();
    if (poll.fired()) {
      if (pool->Count() > 0) co_return;
      continue;
    }
    if (!grace.fired()) co_return;
    // A dormant pool has given up its carriers on purpose.
    if (pool->Count() > 0 || pool->dormant()) co_return;
    Error failure;
    {
      std::lock_guard lock(pool->_mu);
      failure = pool->_failure;
    }
    pool->fail(failure ? failure : Error::make(runtime::ErrorKind::unreachable, "DRAXO every carrier is down"));
    co_return;
  }
}

asio::awaitable<void> p1Pool::watchCarriers(std::shared_ptr<p1Pool> pool) {
  const CancelToken ctx = pool->_ctx.token;
  for (;;) {
    runtime::Select select;
    auto& tick = select.after(pool->_rt, pool->_timing.carrierWatchTick);
    select.done(ctx);
    select.done(pool->_done.token);
    co_await select.wait();
    if (!tick.fired()) co_return;
    std::optional<time::MonoTime> since;
    std::size_t missing = 0;
    std::string lastLoss;
    {
      std::lock_guard lock(pool->_mu);
      since = pool->_degradedAt;
      missing = pool->missingLocked();
      lastLoss = pool->_lastLoss;
    }
    // No carrier at all is the empty-pool watch's case.
    if (!since || missing == 0 || pool->Count() == 0) continue;
    if (pool->_rt.now() - *since < pool->_timing.degradedGrace || pool->pathProvenAlive()) continue;
    pool->fail(Error::make(runtime::ErrorKind::unreachable, "DRAXO pool degraded for " +
                                                                graceText(pool->_timing.degradedGrace) + ": " +
                                                                (lastLoss.empty() ? "carrier missing" : lastLoss)));
    co_return;
  }
}

asio::awaitable<void> p1Pool::watchHealth(std::shared_ptr<p1Pool> pool) {
  const CancelToken ctx = pool->_ctx.token;
  time::Duration next = healthTick;
  for (;;) {
    runtime::Select select;
    auto& tick = select.after(pool->_rt, next);
    select.done(ctx);
    select.done(pool->_done.token);
    co_await select.wait();
    if (!tick.fired()) co_return;
    std::vector<carrierStatePtr> states;
    {
      std::lock_guard lock(pool->_mu);
      states = pool->statesLocked();
    }
    next = pool->_health.pass(states, pool->_rt.now());
  }
}

bool p1Pool::addSessions(int slot, const std::vector<draxo::SessionPtr>& sessions) {
  bool added = false;
  {
    std::lock_guard lock(_mu);
    if (!_ended && !_closing && !_ctx.token.isDone()) {
      for (const auto& session : sessions) {
        if (session) _live.push_back(std::make_shared<carrierState>(slot, session));
      }
      added = true;
      if (!_live.empty()) {
        // A carrier up clears the record: it holds the first failure since then.
        _failure = {};
        _empty = false;
      }
    }
  }
  if (!added) ports::closeCarrierSessions(sessions);
  _changed.notify();
  return added;
}

std::vector<draxo::SessionPtr> p1Pool::removeSlot(int slot) {
  std::vector<draxo::SessionPtr> removed;
  bool watch = false;
  {
    std::lock_guard lock(_mu);
    std::vector<carrierStatePtr> kept;
    for (auto& state : _live) {
      if (state->slot == slot) {
        removed.push_back(state->m);
      } else {
        kept.push_back(std::move(state));
      }
    }
    _live = std::move(kept);
    if (liveSessionsLocked().empty() && !_empty && !_ended) {
      _empty = true;
      watch = true;
    }
  }
  if (watch) _rt.spawn(watchEmpty(shared_from_this()));
  _changed.notify();
  return removed;
}

std::vector<draxo::SessionPtr> p1Pool::slotSessionsLocked(int slot) const {
  std::vector<draxo::SessionPtr> out;
  for (const auto& state : _live) {
    if (state->slot == slot) out.push_back(state->m);
  }
  return out;
}

std::vector<draxo::SessionPtr> p1Pool::liveSessionsLocked() const {
  std::vector<draxo::SessionPtr> out;
  for (const auto& state : _live) {
    if (sessionLive(state->m)) out.push_back(state->m);
  }
  return out;
}

std::vector<carrierStatePtr> p1Pool::statesLocked() const {
  std::vector<carrierStatePtr> out;
  for (const auto& state : _live) {
    if (sessionLive(state->m)) out.push_back(state);
  }
  return out;
}

carrierStatePtr p1Pool::stateOf(const draxo::SessionPtr& session) const {
  std::lock_guard lock(_mu);
  for (const auto& state : _live) {
    if (state->m == session) return state;
  }
  return nullptr;
}

std::size_t p1Pool::missingLocked() const {
  std::size_t missing = 0;
  // A slot waiting out a park is not missing.
  for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
    if (!_slots[slot].up && !_parkedSlot[slot].load()) ++missing;
  }
  return missing;
}

void p1Pool::markSlot(int slot, bool up) {
  std::lock_guard lock(_mu);
  if (slot < 0 || slot >= slotCount()) return;
  _slots[static_cast<std::size_t>(slot)].up = up;
  if (up && missingLocked() == 0) _degradedAt.reset();
  // The first slot to go missing dates the degradation.
  if (!up && !_degradedAt) _degradedAt = _rt.now();
}

void p1Pool::noteLoss(int slot, const Error& reason) {
  std::string text = "carrier " + std::to_string(slot) + " down";
  if (reason) text += ": " + reason.message();
  std::lock_guard lock(_mu);
  _lastLoss = std::move(text);
}

void p1Pool::recordFailure(const Error& err) {
  std::lock_guard lock(_mu);
  if (err && !_failure) _failure = err;
}

void p1Pool::fail(Error err) {
  std::vector<draxo::SessionPtr> sessions;
  {
    std::lock_guard lock(_mu);
    if (_closing || _ended) return;
    _ended = true;
    if (err) {
      _failure = err;
      _err = err;
      _terminal = isTerminal(err);
    }
    for (const auto& state : _live) sessions.push_back(state->m);
    _live.clear();
  }
  ports::closeCarrierSessions(sessions);
  _ctx.cancel();
  _done.cancel();
  _changed.notify();
}

void p1Pool::Close() {
  std::vector<draxo::SessionPtr> sessions;
  {
    std::lock_guard lock(_mu);
    // A pool that already failed keeps its failure: whoever closes it after its end may
    // still ask why it ended.
    _closing = true;
    _ended = true;
    for (const auto& state : _live) sessions.push_back(state->m);
    _live.clear();
  }
  _ctx.cancel();
  _done.cancel();
  ports::closeCarrierSessions(sessions);
  _changed.notify();
}

std::size_t p1Pool::Count() const {
  std::lock_guard lock(_mu);
  return liveSessionsLocked().size();
}

std::size_t p1Pool::Ready() const {
  std::vector<draxo::SessionPtr> live;
  {
    std::lock_guard lock(_mu);
    live = liveSessionsLocked();
  }
  return static_cast<std::size_t>(
      std::count_if(live.begin(), live.end(), [](const auto& s) { return s->CarrierAttached(); }));
}

std::vector<draxo::SessionPtr> p1Pool::snapshot() const {
  std::lock_guard lock(_mu);
  return liveSessionsLocked();
}

Error p1Pool::Err() const {
  std::lock_guard lock(_mu);
  return _err;
}

bool p1Pool::CanReconnect() const {
  std::lock_guard lock(_mu);
  return !_terminal;
}

std::string p1Pool::Status() const {
  std::lock_guard lock(_mu);
  const std::size_t n = _slots.size();
  if (n == 0) return {};
  std::size_t parked = 0;
  for (std::size_t slot = 0; slot < n; ++slot) parked += !_slots[slot].up && _parkedSlot[slot].load() ? 1 : 0;
  const std::size_t missing = missingLocked();
  std::string text = std::to_string(n - missing - parked) + "/" + std::to_string(n);
  if (parked > 0) text += " parked_slots=" + std::to_string(parked);
  if (missing > 0 && _degradedAt) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(_rt.now() - *_degradedAt).count();
    text += " degraded_" + std::to_string(secs) + "s";
    if (!_lastLoss.empty()) text += " (" + _lastLoss + ")";
  }
  return text;
}

std::string p1Pool::StatusWithStalls() const {
  std::vector<carrierStatePtr> states;
  {
    std::lock_guard lock(_mu);
    states = statesLocked();
  }
  return Status() + _health.stallSummary(states);
}

stages::PoolHealthSnapshot p1Pool::health() const {
  std::vector<carrierStatePtr> states;
  {
    std::lock_guard lock(_mu);
    states = statesLocked();
  }
  return _health.snapshot(states, _rt.now());
}

bool p1Pool::isStalled(const draxo::SessionPtr& session) const {
  const carrierStatePtr state = stateOf(session);
  return poolHealth::isStalled(state.get());
}

bool p1Pool::pathProvenAlive() const {
  std::vector<carrierStatePtr> states;
  {
    std::lock_guard lock(_mu);
    states = statesLocked();
  }
  return _health.pathProvenAlive(states);
}

std::vector<int> p1Pool::slotDials() const {
  std::lock_guard lock(_mu);
  std::vector<int> dials;
  for (const auto& slot : _slots) dials.push_back(slot.dials);
  return dials;
}

std::size_t p1Pool::slotCarriers(int slot) const {
  std::lock_guard lock(_mu);
  std::size_t n = 0;
  for (const auto& session : slotSessionsLocked(slot)) n += sessionLive(session) ? 1 : 0;
  return n;
}

p1Pool::startupView p1Pool::startup() const {
  std::lock_guard lock(_mu);
  startupView view;
  view.generation = _changed.generation();
  view.up = !liveSessionsLocked().empty();
  view.done = _ended;
  view.doneErr = _err;
  view.lastErr = _failure;
  return view;
}

asio::awaitable<Result<std::shared_ptr<p1Pool>>> newPoolWithStartupTimeout(runtime::Runtime& rt, CancelToken ctx,
                                                                           int slots, SlotDialFunc dial,
                                                                           time::Duration limit, PoolTiming timing,
                                                                           PoolHooks hooks) {
  auto pool = std::make_shared<p1Pool>(rt, ctx, slots, std::move(dial), timing, std::move(hooks));
  pool->start();
  const time::MonoTime deadline = rt.now() + limit;
  for (;;) {
    const p1Pool::startupView view = pool->startup();
    // One session is enough; the other slots keep coming up in the background.
    if (view.up) co_return pool;
    if (ctx.isDone()) {
      pool->Close();
      co_return ctx.err();
    }
    if (view.done) {
      pool->Close();
      co_return view.doneErr ? view.doneErr : Error::make(runtime::ErrorKind::unreachable, "DRAXO carrier unavailable");
    }
    if (rt.now() >= deadline) {
      pool->Close();
      const Error timedOut = Error::make(runtime::ErrorKind::deadlineExceeded);
      if (!view.lastErr) co_return timedOut;
      co_return carrierFailure(timedOut, view.lastErr);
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
  return newPoolWithStartupTimeout(rt, std::move(ctx), slots, std::move(dial), limit, PoolTiming{}, PoolHooks{});
}

}  // namespace korvel::core::pools
