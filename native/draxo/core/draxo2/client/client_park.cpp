// Parking: the client keeps only slot 0's carrier (the pools' battery saver) until it is
// unparked, or until the client lifts the park itself because the kept carrier failed.
// The session's park watch runs while parked and says when the kept carrier falls silent.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "lib/crypto/random_source.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {
namespace {

// Gives the kept carrier `grace` to speak again after the racer proved the path; when it
// is still silent and the client still parked, slot 0 gets a fresh carrier and the park
// ends.
asio::awaitable<void> rescueAfter(std::shared_ptr<Client> c, time::Duration grace) {
  const sessionRef s = c->session();
  if (runtime::Error e = co_await runtime::sleepFor(c->rt, grace, s->Done())) co_return;
  bool silent = false;
  {
    std::lock_guard lock(s->mu);
    silent = s->parkSilent;
  }
  if (!silent || !c->isParked()) co_return;
  c->liftedOnProof.store(true);
  c->rebind[0].post();
  c->liftPark("the kept carrier is still silent after the path came back");
}

}  // namespace

void Client::SetParked(bool on) {
  {
    std::lock_guard lock(mu);
    if (parked == on) return;
    if (on) {
      const carrierRef kept = slots.empty() ? nullptr : slots[0];
      if (!kept || kept->stop.isDone()) return;  // nothing to keep: no park
    }
    parked = on;
    // Waiters read the generation with `parked`: a raised one is the closed signal of
    // the park that ends (a park begins a fresh one by the same rule).
    if (!on) parkWake.notify();
    std::lock_guard slock(_session->mu);
    _session->setParkWatch(on);
  }
  if (!on) {
    logf("draxo2: unparked: bringing every carrier back");
    return;
  }
  parks.fetch_add(1);
  for (std::size_t slot = 1; slot < parkSig.size(); ++slot) parkSig[slot].post();
  sbPark.post();
  logf("draxo2: parked: keeping slot 0 only");
}

void Client::liftPark(const std::string& reason) {
  if (closing.load() || Done().isDone()) return;
  {
    std::lock_guard lock(mu);
    if (!parked) return;
    parked = false;
    parkWake.notify();
    std::lock_guard slock(_session->mu);
    _session->setParkWatch(false);
  }
  logf("draxo2: park lifted: " + reason);
  notifyLifted();
}

void Client::notifyLifted() {
  if (cfg.OnParkLifted) rt.post(cfg.OnParkLifted);
}

asio::awaitable<bool> Client::waitUnparked(std::shared_ptr<Client> c, int slot, runtime::WakeSignal asked) {
  if (slot == 0) co_return true;
  const runtime::CancelToken done = c->Done();
  bool waited = false;
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(c->mu);
      if (!c->parked) break;
      seen = c->parkWake.generation();
    }
    waited = true;
    runtime::Select sel;
    auto& ended = sel.done(done);
    sel.wake(asked);  // a rebind while parked only makes the slot look again
    sel.change(c->parkWake, seen);
    co_await sel.wait();
    if (ended.fired()) co_return false;
  }
  if (!waited) co_return true;
  // After a park the slots come back one after another.
  const auto stagger = std::chrono::duration_cast<std::chrono::microseconds>(c->cfg.Stagger);
  const auto jitter = std::chrono::microseconds(
      crypto::defaultRandomSource().uniform(static_cast<std::uint32_t>(std::max<std::int64_t>(stagger.count(), 0) + 1)));
  if (runtime::Error e = co_await runtime::sleepFor(c->rt, c->cfg.Stagger * slot + jitter, done)) co_return false;
  co_return true;
}

void Client::parkedPathBack() {
  if (!isParked()) return;
  time::Duration grace = parkRescueGrace;
  {
    std::lock_guard lock(_session->mu);
    for (const carrierRef& car : _session->carriers) {
      if (!car->standby && !car->dead) grace = std::max(grace, 3 * car->minrtt);
    }
  }
  rt.spawn(rescueAfter(shared_from_this(), grace));
}

}  // namespace korvel::core::draxo2
