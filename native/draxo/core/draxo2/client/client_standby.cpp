// The standby supervisor: one extra carrier in the standby role, held in reserve by the
// session, dialled as slot Carriers (one past the regular slots). A park retires it; a
// rebind or its end brings a fresh one.

#include <algorithm>
#include <string>

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {

asio::awaitable<void> Client::superviseStandby(std::shared_ptr<Client> c) {
  const sessionRef s = c->session();
  const runtime::CancelToken done = s->Done();
  const int slot = c->cfg.Carriers;

  // The regular carriers go first: wait until they are all joined, or 3 s.
  const time::MonoTime started = c->rt.now();
  while (s->CarrierCount() < c->cfg.Carriers && c->rt.now() - started < standbyFirstWait) {
    if (runtime::Error e = co_await runtime::sleepFor(c->rt, standbyFirstPoll, done)) co_return;
  }

  time::Duration backoff = standbyBackoffFirst;
  std::uint32_t seq = standbySeqBase;
  while (!c->closing.load() && !done.isDone()) {
    if (!co_await waitUnparked(c, slot, c->sbRebind)) co_return;
    const carrierRef car = co_await joinRole(c, slot, seq++, std::string(kStandbyRole));
    if (!car) {
      if (runtime::Error e = co_await runtime::sleepFor(c->rt, backoff, done)) co_return;
      backoff = std::min(backoff * 2, standbyBackoffMax);
      continue;
    }
    for (bool holding = true; holding;) {
      runtime::Select sel;
      auto& park = sel.wake(c->sbPark);
      auto& asked = sel.wake(c->sbRebind);
      auto& ended = sel.done(done);
      sel.done(car->stop);
      co_await sel.wait();
      if (ended.fired()) co_return;
      if (park.fired()) {
        if (!c->isParked()) continue;
        s->retire(car);
        c->logf("draxo2: standby carrier " + std::to_string(car->id) + " parked");
      } else if (asked.fired()) {
        s->retire(car);  // a fresh one is dialled next
      }
      holding = false;
    }
    backoff = standbyBackoffFirst;
  }
}

}  // namespace korvel::core::draxo2
