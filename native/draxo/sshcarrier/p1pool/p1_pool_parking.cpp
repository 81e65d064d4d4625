// Parking and dormancy of the protocol-1 pool: while parked every slot but slot 0 gives up
// its carrier once the carrier carries no flow, while dormant slot 0 too; the slots wait
// out the park without dialling and come back spread out in time when it ends.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"

#include <map>

namespace korvel::core::pools {
namespace {

bool sessionLive(const draxo::SessionPtr& session) { return session && !session->Done().isDone(); }

}  // namespace

void p1Pool::SetParked(bool on) { park(on, false); }

void p1Pool::SetDormant(bool on) { park(on, true); }

void p1Pool::park(bool on, bool all) {
  const std::size_t n = _slots.size();
  // A one-slot pool can be made dormant but not parked. Turning off always goes through:
  // a dormant one-slot pool must be able to wake.
  if (on && (n == 0 || (!all && n < 2))) return;
  bool wasDormant = false;
  {
    std::lock_guard park(_parkMu);
    if (on) {
      if (!_parkOn) {
        if (!all) {
          // Parking waits for a carrier to keep; the saver re-applies its state later.
          std::lock_guard lock(_mu);
          if (!_slots[0].up || slotSessionsLocked(0).empty()) return;
        }
        _parkOn = true;
        _parkAll = all;
        _parkWake = runtime::CancelToken::background().withCancel();
        for (std::size_t slot = 1; slot < n; ++slot) _drain[slot].store(true);
        _drain[0].store(all);
        _parkAny.store(true);
      } else if (_parkAll != all) {
        // A waiting slot 0 looks again under the new mode.
        _parkAll = all;
        _drain[0].store(all);
        _parkWake.cancel();
        _parkWake = runtime::CancelToken::background().withCancel();
      }
    } else {
      if (!_parkOn) return;
      wasDormant = _parkAll;
      _parkOn = false;
      _parkAll = false;
      _parkAny.store(false);
      for (std::size_t slot = 0; slot < n; ++slot) _drain[slot].store(false);
      _parkWake.cancel();
    }
  }
  if (on) {
    drainParked();
    return;
  }
  _changed.notify();
  // Out of dormancy with nothing up: the carriers must come back within the grace.
  if (wasDormant && Count() == 0) {
    {
      std::lock_guard lock(_mu);
      if (_ended) return;
      _empty = true;
    }
    _rt.spawn(watchEmpty(shared_from_this()));
  }
}

void p1Pool::drainParked() {
  std::map<int, std::vector<draxo::SessionPtr>> groups;
  {
    std::lock_guard lock(_mu);
    for (const auto& state : _live) {
      if (!sessionLive(state->m)) continue;
      if (_drain[static_cast<std::size_t>(state->slot)].load()) groups[state->slot].push_back(state->m);
    }
  }
  for (const auto& [slot, sessions] : groups) {
    const auto at = static_cast<std::size_t>(slot);
    if (_parkClose[at].load()) continue;
    std::int64_t flows = 0;
    for (const auto& session : sessions) flows += static_cast<std::int64_t>(session->Health().Flows);
    // Parking never cuts a flow: a carrier in use waits for a later park call.
    if (flows > 0) continue;
    bool close = false;
    {
      std::lock_guard park(_parkMu);
      if (_parkOn && _drain[at].load() && !_parkClose[at].load()) {
        _parkClose[at].store(true);
        close = true;
      }
    }
    if (!close) continue;
    for (const auto& session : sessions) (void)session->Close();
  }
}

bool p1Pool::parkedTeardown(int slot) {
  const auto at = static_cast<std::size_t>(slot);
  if (at >= _slots.size()) return false;
  if (!_parkClose[at].exchange(false)) return false;
  _parkedSlot[at].store(true);
  std::lock_guard lock(_mu);
  _slots[at].up = false;
  if (missingLocked() == 0) _degradedAt.reset();
  return true;
}

asio::awaitable<bool> p1Pool::waitUnparked(std::shared_ptr<p1Pool> pool, int slot) {
  const auto at = static_cast<std::size_t>(slot);
  if (at >= pool->_slots.size()) co_return true;
  const runtime::CancelToken ctx = pool->_ctx.token;
  bool waited = false;
  for (;;) {
    runtime::CancelToken wake;
    bool hold = false;
    {
      std::lock_guard park(pool->_parkMu);
      hold = pool->_parkOn && (slot != 0 || pool->_parkAll);
      if (hold) {
        pool->_parkedSlot[at].store(true);
        wake = pool->_parkWake.token;
      }
    }
    if (!hold) break;
    if (!waited) {
      // A parked slot is not a degradation.
      std::lock_guard lock(pool->_mu);
      if (pool->missingLocked() == 0) pool->_degradedAt.reset();
      waited = true;
    }
    if (ctx.isDone()) co_return false;
    runtime::Select select;
    auto& stop = select.done(ctx);
    select.done(wake);
    co_await select.wait();
    if (stop.fired()) co_return false;
  }
  if (waited && slot > 0) {
    // Woken slots dial one after another, not all at once.
    auto pause = runtime::sleepFor(pool->_rt, pool->jitter(slot * pool->_timing.unparkSpread), ctx);
    if (co_await std::move(pause)) co_return false;
  }
  if (pool->_parkedSlot[at].exchange(false)) {
    // From now on the slot counts as missing until its carrier is up.
    std::lock_guard lock(pool->_mu);
    if (!pool->_slots[at].up && !pool->_degradedAt) pool->_degradedAt = pool->_rt.now();
  }
  pool->_changed.notify();
  co_return true;
}

void p1Pool::liftPark() {
  {
    std::lock_guard lock(_mu);
    if (_ended || _closing || _ctx.token.isDone()) return;
  }
  {
    std::lock_guard park(_parkMu);
    if (!_parkOn || _parkAll) return;
  }
  SetParked(false);
  if (auto s = saver()) s->lifted();
}

void p1Pool::noteParkedFlows() {
  std::shared_ptr<ParkingSaver> s = saver();
  if (!s) return;
  std::vector<draxo::SessionPtr> kept;
  {
    std::lock_guard lock(_mu);
    for (const auto& state : _live) {
      if (_drain[static_cast<std::size_t>(state->slot)].load()) continue;
      if (sessionLive(state->m)) kept.push_back(state->m);
    }
  }
  std::size_t flows = 0;
  for (const auto& session : kept) flows += session->Health().Flows;
  if (s->parked() && flows > s->wakeFlows()) s->unpark("flows");
}

void p1Pool::attachSaver(std::shared_ptr<ParkingSaver> saver) {
  std::lock_guard park(_parkMu);
  _saver = saver;
}

std::shared_ptr<ParkingSaver> p1Pool::saver() const {
  std::lock_guard park(_parkMu);
  return _saver.lock();
}

bool p1Pool::isParked() const {
  std::lock_guard park(_parkMu);
  return _parkOn;
}

bool p1Pool::dormant() const {
  std::lock_guard park(_parkMu);
  return _parkOn && _parkAll;
}

std::vector<bool> p1Pool::drainingSlots() const {
  std::vector<bool> out;
  for (std::size_t slot = 0; slot < _slots.size(); ++slot) out.push_back(_drain[slot].load());
  return out;
}

std::vector<bool> p1Pool::parkedSlots() const {
  std::vector<bool> out;
  for (std::size_t slot = 0; slot < _slots.size(); ++slot) out.push_back(_parkedSlot[slot].load());
  return out;
}

}  // namespace korvel::core::pools
