// The slot supervisors: each joins its slot's pre-dialled carrier, then keeps the slot
// supplied: a fresh carrier on a rebind or at the refresh age, a replacement when the
// carrier ends, and a back-off while the node refuses.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "lib/crypto/random_source.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {
namespace {

// Takes the pre-dial that arrives after the session ended and closes its stream.
asio::awaitable<void> closeLateDial(preDialQueue q) {
  auto r = co_await q.recv();
  if (r.ok() && r->rwc) r->rwc->close();
}

// Waits for the carrier's end; false when the session ended first.
asio::awaitable<bool> waitStopped(carrierRef car, runtime::CancelToken sessionDone) {
  runtime::Select sel;
  auto& stopped = sel.done(car->stop);
  sel.done(sessionDone);
  co_await sel.wait();
  co_return stopped.fired();
}

bool wasStalled(Session& s, const carrierRef& car) {
  std::lock_guard lock(s.mu);
  return car->wasStalled;
}

}  // namespace

asio::awaitable<void> Client::supervise(std::shared_ptr<Client> c, int k) {
  const sessionRef s = c->session();
  const runtime::CancelToken done = s->Done();
  const auto slot = static_cast<std::size_t>(k);
  std::uint32_t seq = 1;

  if (c->pre[slot]) {
    preDialQueue q = *c->pre[slot];
    runtime::Select sel;
    auto& ended = sel.done(done);
    auto& got = sel.recv(q);
    co_await sel.wait();
    if (ended.fired()) {
      c->rt.spawn(closeLateDial(q));
      co_return;
    }
    preDial r = std::move(*got.value);
    if (r.err || !r.rwc) {
      c->dialFailed(r.name, r.err);
    } else {
      carrierRef car = co_await joinConn(c, k, 1, "", r.rwc, r.name);
      if (car) c->setSlot(k, car);
      seq = 2;
    }
  } else {
    const carrierRef founding = c->slotCarrier(k);
    if (!founding || founding->stop.isDone()) {
      if (runtime::Error e = co_await runtime::sleepFor(c->rt, c->cfg.Stagger * k, done)) co_return;
    }
  }

  time::Duration backoff = joinBackoffFirst;
  for (;;) {
    carrierRef car = c->slotCarrier(k);
    if (car) {
      bool gone = false;
      std::optional<runtime::Timer> refresh;
      if (c->cfg.CarrierRefresh > time::Duration::zero() && !c->isParked()) {
        refresh.emplace(c->rt);
        refresh->reset(c->cfg.CarrierRefresh + refreshSpread * k);
      }
      runtime::Select sel;
      auto& park = sel.wake(c->parkSig[slot]);
      auto& asked = sel.wake(c->rebind[slot]);
      auto& ended = sel.done(done);
      auto& stopped = sel.done(car->stop);
      runtime::Case* aged = refresh ? &sel.timer(*refresh) : nullptr;
      co_await sel.wait();
      if (refresh) refresh->stop();

      if (ended.fired()) co_return;
      if (park.fired()) {
        if (k == 0 || !c->isParked()) continue;
        c->clearSlot(k, car);
        s->retire(car);
        c->logf("draxo2: carrier " + std::to_string(car->id) + " parked (slot " + std::to_string(k) + ")");
        continue;
      }
      if (asked.fired() || (aged && aged->fired())) {
        const bool isRefresh = !asked.fired();
        if (isRefresh && c->isParked()) continue;
        carrierRef fresh = co_await joinRole(c, k, seq, "");
        if (fresh) {
          c->setSlot(k, fresh);
          s->retire(car);
          ++seq;
          continue;
        }
        // A node without a free slot frees one when this carrier goes, as long as another
        // regular carrier carries the session meanwhile.
        if (runtime::is(c->LastDialError(), errNoSlot()) && s->CarrierCount() >= 2) {
          s->retire(car);
          if (!co_await waitStopped(car, done)) co_return;
          gone = true;
        } else if (isRefresh || !wasStalled(*s, car)) {
          continue;
        } else {
          markRWCStalled(car->rwc);
          s->carrierLost(car, errRetired());
          gone = true;
        }
      } else if (stopped.fired()) {
        if (!c->ctx.isDone() && !done.isDone() && !c->closing.load()) markRWCStalled(car->rwc);
        gone = true;
      }
      if (!gone) continue;
      c->clearSlot(k, car);
      if (k == 0) c->liftPark("carrier of slot 0 lost");
    }

    if (done.isDone() || c->closing.load()) co_return;
    if (!co_await waitUnparked(c, k, c->rebind[slot])) co_return;
    carrierRef fresh = co_await joinRole(c, k, seq, "");
    if (fresh) {
      c->setSlot(k, fresh);
      backoff = joinBackoffFirst;
    } else {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(backoff).count();
      const auto extra = std::chrono::milliseconds(
          crypto::defaultRandomSource().uniform(static_cast<std::uint32_t>(ms / 2 + 1)));
      if (runtime::Error e = co_await runtime::sleepFor(c->rt, backoff + extra, done)) co_return;
      backoff = std::min(backoff * 2, joinBackoffMax);
    }
    ++seq;
  }
}

asio::awaitable<carrierRef> Client::joinRole(std::shared_ptr<Client> c, int slot, std::uint32_t seq,
                                             std::string role) {
  runtime::WithCancel window = c->ctx.withTimeout(c->rt, joinWindow);
  preDial r = co_await c->cfg.Dial(window.token, slot);
  window.cancel();
  if (r.err || !r.rwc) {
    c->dialFailed(r.name, r.err ? r.err : runtime::Error::make(runtime::ErrorKind::other,
                                                                "draxo2: carrier dial returned no stream"));
    co_return nullptr;
  }
  co_return co_await joinConn(c, slot, seq, std::move(role), std::move(r.rwc), std::move(r.name));
}

asio::awaitable<carrierRef> Client::joinConn(std::shared_ptr<Client> c, int slot, std::uint32_t seq,
                                             std::string role, std::shared_ptr<runtime::Conn> rwc,
                                             std::string name) {
  const sessionRef s = c->session();
  // A window of its own, apart from the dial's; its end closes the stream until the
  // handshake is over.
  runtime::WithCancel window = c->ctx.withTimeout(c->rt, joinWindow);
  auto closing = window.token.onDone([rwc] { rwc->close(); });
  runtime::Result<settings> hs = co_await clientHandshake(*rwc, helloRole(c->cfg, s->id, seq, true, role));
  closing.release();
  window.cancel();

  if (!hs) {
    const runtime::Error herr = hs.error();
    if (!c->ctx.isDone() && !runtime::is(herr, ErrUnsupported()) && !runtime::is(herr, errNoSlot())) {
      markRWCStalled(rwc);
    }
    rwc->close();
    if (c->cfg.Families && !runtime::is(herr, errNoSlot())) c->cfg.Families->Report(name, herr);
    const runtime::Error mapped = handshakeError(herr);
    c->noteDialError(mapped);
    c->logf("draxo2: carrier " + std::to_string(slot) + " join failed: " + mapped.message());
    if (runtime::is(mapped, ErrSessionLost()) || runtime::is(mapped, ErrUnsupported()) || terminal(mapped)) {
      s->fail(mapped);
    }
    co_return nullptr;
  }

  const Limits got = hs->limits(c->cfg.Limits.RoutingRevision);
  if (got.StreamWindow != s->lim.StreamWindow || got.ConnectionWindow != s->lim.ConnectionWindow ||
      got.MaxChunk != s->lim.MaxChunk || got.MaxFlows != s->lim.MaxFlows) {
    // Other limits than the session's: the node no longer holds this session.
    rwc->close();
    s->fail(ErrSessionLost());
    co_return nullptr;
  }
  if (c->cfg.Families) c->cfg.Families->Report(name, runtime::Error{});
  runtime::Result<carrierRef> car = s->addCarrierRole(rwc, name, role == kStandbyRole);
  if (!car) {
    if (!c->ctx.isDone() && !runtime::is(car.error(), ErrUnsupported())) markRWCStalled(rwc);
    rwc->close();
    co_return nullptr;
  }
  co_return *car;
}

void Client::dialFailed(const std::string& name, const runtime::Error& err) {
  if (cfg.Families && !runtime::is(err, errNoSlot())) cfg.Families->Report(name, err);
  noteDialError(err);
  if (runtime::is(err, ErrUnsupported())) {
    _session->fail(ErrUnsupported());
  } else if (terminal(err)) {
    _session->fail(err);
  }
}

}  // namespace korvel::core::draxo2
