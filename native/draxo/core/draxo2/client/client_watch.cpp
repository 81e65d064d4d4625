// The watcher: replaces carriers that stay stalled, asks every slot for a fresh carrier
// once per blackout (every carrier stalled), and fails the session after AllDownGrace
// without any carrier. And the family re-probe task, which brings a failed address family
// back.

#include <chrono>
#include <string>
#include <vector>

#include "lib/runtime/select.h"
#include "lib/runtime/ticker.h"
#include "lib/time/duration_text.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {

asio::awaitable<void> Client::watch(std::shared_ptr<Client> c) {
  const sessionRef s = c->session();
  const runtime::CancelToken done = s->Done();
  runtime::Ticker ticker(c->rt, watchTick);
  for (;;) {
    runtime::Select sel;
    auto& ended = sel.done(done);
    sel.tick(ticker);
    co_await sel.wait();
    if (ended.fired()) break;
    const time::MonoTime t = s->now();

    std::size_t count = 0;
    int live = 0;
    std::vector<carrierRef> stale;
    {
      std::lock_guard lock(s->mu);
      count = s->carriers.size();
      for (const auto& car : s->carriers) {
        if (!car->wasStalled && !car->dead && !car->draining && !car->held()) ++live;
      }
      for (const auto& car : s->carriers) {
        if (!car->wasStalled || car->draining || car->dead) continue;
        const time::Duration stalledFor = t - car->stallSince;
        const bool repeated = car->stalls >= repeatedStalls && stalledFor >= repeatedStallFor;
        if (live > 0) {
          if (stalledFor > c->cfg.StallReplace || repeated) stale.push_back(car);
        } else if (repeated) {
          // Nothing else carries the session: one carrier at a time.
          stale.push_back(car);
          break;
        }
      }
    }
    for (const auto& car : stale) {
      markRWCStalled(car->rwc);
      c->logf("draxo2: replacing carrier " + std::to_string(car->id) + " stalled for " +
              time::durationText(c->cfg.StallReplace));
      s->carrierLost(car, errRetired());
    }

    if (count > 0 && live == 0 && !c->hasRacer && c->isParked()) c->liftPark("the kept carrier stalled");
    if (c->liftedOnProof.exchange(false)) c->blackoutRebound = true;

    if (count == 0 || live > 0) {
      c->blackoutAt = time::MonoTime{};
      c->blackoutRebound = false;
    } else if (c->blackoutAt == time::MonoTime{}) {
      c->blackoutAt = t;
    } else if (!c->blackoutRebound && t - c->blackoutAt > 2 * c->cfg.StallReplace) {
      // While a park waits for its racer to prove the path, the racer deals with it.
      const bool awaitingProof = c->hasRacer && !c->racerSpent.load() && c->isParked();
      if (!awaitingProof) {
        c->blackoutRebound = true;
        {
          std::lock_guard lock(s->mu);
          for (const auto& car : s->carriers) {
            if (!car->dead) markRWCStalled(car->rwc);
          }
        }
        const auto whole = std::chrono::round<std::chrono::seconds>(t - c->blackoutAt);
        c->logf("draxo2: every carrier stalled for " + time::durationText(whole) + ": dialling fresh ones alongside");
        c->Rebind();
      }
    }

    if (count > 0) {
      c->downAt = time::MonoTime{};
    } else if (c->downAt == time::MonoTime{}) {
      c->downAt = t;
    } else if (t - c->downAt > c->cfg.AllDownGrace) {
      const runtime::Error last = c->LastDialError();
      s->fail(terminal(last) ? last : ErrAllCarriersDown());
      break;
    }
  }
  ticker.stop();
}

asio::awaitable<void> Client::probeFamilies(std::shared_ptr<Client> c) {
  const sessionRef s = c->session();
  const runtime::CancelToken done = s->Done();
  const std::shared_ptr<FamilyDialer> families = c->cfg.Families;
  runtime::Ticker ticker(c->rt, familyProbeTick);
  for (;;) {
    runtime::Select sel;
    auto& ended = sel.done(done);
    sel.tick(ticker);
    co_await sel.wait();
    if (ended.fired()) break;
    const std::optional<std::string> family = families->ProbeDue();
    if (!family) continue;

    runtime::WithCancel window = c->ctx.withTimeout(c->rt, joinWindow);
    preDial r = co_await families->DialFamily(c->rt, window.token, *family);
    runtime::Error outcome = r.err;
    carrierRef probe;
    if (!outcome && r.rwc) {
      auto closing = window.token.onDone([rwc = r.rwc] { rwc->close(); });
      runtime::Result<settings> hs =
          co_await clientHandshake(*r.rwc, helloRole(c->cfg, s->id, familyProbeSeq, true, ""));
      closing.release();
      if (!hs) {
        outcome = hs.error();
        r.rwc->close();
      } else if (runtime::Result<carrierRef> added = s->addCarrierRole(r.rwc, *family, false); !added) {
        outcome = added.error();
        r.rwc->close();
      } else {
        probe = *added;
      }
    }
    window.cancel();
    families->ProbeDone(*family, outcome);
    c->logf("draxo2: family " + *family + " re-probe: " + std::string(errCategory(outcome)));
    if (probe) {
      // The family works again: the probe carrier goes, and the slots that belong to the
      // family move back to it.
      s->retire(probe);
      for (int slot = 0; slot < c->cfg.Carriers; ++slot) {
        if (families->Choose(slot) == *family) c->rebind[static_cast<std::size_t>(slot)].post();
      }
    }
  }
  ticker.stop();
}

}  // namespace korvel::core::draxo2
