// Parking of the protocol-1 pool for the battery saver: slot 0 is kept, the other slots
// drain (their carriers close as they fall idle) and wait out the park before redialling.

#include "native/draxo/pools/p1_pool.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"

namespace korvel::core::pools {
namespace {

// How often a draining slot looks whether its carriers have fallen idle.
constexpr time::Duration kDrainPoll = std::chrono::seconds(1);

// A null session counts as dead, the same as one that has ended.
bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

}  // namespace

// Answers true when the pool's context has ended, even if the drain ended at the same moment, so a
// caller that gets false may go on to dial.
asio::awaitable<bool> p1Pool::waitWhileDraining(std::shared_ptr<p1Pool> pool, int slot) {
  const runtime::CancelToken ctx = pool->_ctx.token;
  for (;;) {
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(pool->_mu);
      // The generation is read under the same lock as the draining flag. SetParked and liftPark
      // clear the flag first and notify afterwards, so a change that lands between this block and
      // the wait shows up as a newer generation and is not slept through.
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

// At most one such task runs per slot, guarded by the drainer flag. Each exit clears the flag
// under _mu, so a new drain can start a fresh task. If a park ends and begins again within one
// pause, the running task finds draining set and carries on.
asio::awaitable<void> p1Pool::drainSlot(std::shared_ptr<p1Pool> pool, int slot) {
  const runtime::CancelToken ctx = pool->_ctx.token;
  for (;;) {
    std::vector<draxo::SessionPtr> sessions;
    {
      std::lock_guard lock(pool->_mu);
      auto& state = pool->_slots[static_cast<std::size_t>(slot)];
      if (!state.draining || ctx.isDone()) {
        state.drainer = false;
        co_return;
      }
      for (const auto& session : pool->slotSessionsLocked(slot)) {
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
    // A pause that reports true ends the drain; a drainer flag left set here would keep any later
    // task from starting.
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
    if (!state.draining || state.drainer || _ended) return;
    // Claimed before the lock is released, so two callers cannot both spawn a drain.
    state.drainer = true;
  }
  _rt.spawn(drainSlot(shared_from_this(), slot));
}

void p1Pool::SetParked(bool on) {
  std::vector<int> drain;
  {
    std::lock_guard lock(_mu);
    if (_ended) return;
    if (on) {
      bool firstUp = false;
      for (const auto& session : slotSessionsLocked(0)) firstUp = firstUp || sessionLive(session);
      // Without a live carrier in slot 0 there would be nothing to keep, so the call changes
      // nothing; a park already held stays as it was.
      if (_slots.size() < 2 || !firstUp) return;
      _parked = true;
      for (std::size_t slot = 1; slot < _slots.size(); ++slot) {
        _slots[slot].draining = true;
        // With four slots and a drain still running for slot 2, slots 1, 2 and 3 are marked but
        // only 1 and 3 get a new task.
        if (!_slots[slot].drainer) {
          _slots[slot].drainer = true;
          drain.push_back(static_cast<int>(slot));
        }
      }
    } else {
      _parked = false;
      for (auto& slot : _slots) slot.draining = false;
      // Slots that waited out the park come back: until they do they are missing.
      if (missingLocked() > 0 && !_degradedAt) _degradedAt = _rt.now();
    }
  }
  for (int slot : drain) _rt.spawn(drainSlot(shared_from_this(), slot));
  // Wakes the slots held in waitWhileDraining once the flags are set.
  _changed.notify();
}

void p1Pool::attachSaver(std::shared_ptr<ParkingSaver> saver) {
  std::lock_guard lock(_mu);
  _saver = saver;
}

// Null when no saver is attached or it is gone. Takes _mu itself, so it must not be called with
// the lock held.
std::shared_ptr<ParkingSaver> p1Pool::saver() const {
  std::lock_guard lock(_mu);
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

void p1Pool::liftPark() {
  {
    std::lock_guard lock(_mu);
    // A second call finds _parked already false, so one park is reported as lifted once.
    if (!_parked || _ended || _ctx.token.isDone()) return;
    _parked = false;
    for (auto& slot : _slots) slot.draining = false;
  }
  _changed.notify();
  if (auto s = saver()) s->lifted();
}

void p1Pool::checkParkedFlows() {
  std::vector<draxo::SessionPtr> kept;
  {
    std::lock_guard lock(_mu);
    if (!_parked) return;
    kept = keptSessionsLocked();
  }
  // The saver is called with _mu released, because unpark may lead back into SetParked, which
  // takes the same non-recursive mutex.
  auto s = saver();
  if (!s || !s->parked()) return;
  std::size_t flows = 0;
  for (const auto& session : kept) flows += session->Stats().Flows;
  // Strictly more: with a limit of 8, carriers holding 5 and 3 flows stay parked, and a ninth flow
  // unparks.
  if (flows > s->wakeFlows()) s->unpark("flows");
}

// The caller holds _mu. Kept means live and in a slot that is not draining, which during a park
// leaves slot 0.
std::vector<draxo::SessionPtr> p1Pool::keptSessionsLocked() const {
  std::vector<draxo::SessionPtr> kept;
  for (const auto& state : _live) {
    if (_slots[static_cast<std::size_t>(state->slot)].draining) continue;
    if (sessionLive(state->m)) kept.push_back(state->m);
  }
  return kept;
}

}  // namespace korvel::core::pools
