// The pump: the one task that does all sending and maintenance, a round per wake-up.
#include <chrono>

#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/time/duration_text.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// How long the pump sleeps before its first round when nothing kicks it.
constexpr time::Duration firstWake = 1h;

time::Duration toMs(time::Duration d) { return std::chrono::round<std::chrono::milliseconds>(d); }


}  // namespace

asio::awaitable<void> Session::pump(std::shared_ptr<Session> s) {
  time::MonoTime deadline = s->now() + firstWake;
  for (;;) {
    {
      runtime::Select select;
      auto& ended = select.done(s->done.token);
      select.wake(s->kick);
      select.at(s->rt, deadline);
      co_await select.wait();
      if (ended.fired()) co_return;
    }
    const time::MonoTime now = s->now();
    s->pumps.fetch_add(1, std::memory_order_relaxed);
    std::vector<deferredAction> later;
    std::vector<finalMsg> finals;
    time::Duration delay;
    {
      std::lock_guard lock(s->mu);
      s->drainQueues();
      s->watch(now);
      s->watchRecovery(now);
      s->probes(now);
      s->maintain(now);
      s->acks(now);
      s->data(now);
      s->publishRanking(now);
      delay = s->nextWake(now);
      later = s->housekeeping(now);
      finals.swap(s->finals);
    }
    if (!finals.empty()) s->sendFinals(std::move(finals));
    for (auto& action : later) {
      if (action) action();
    }
    deadline = s->now() + delay;
  }
}

void Session::watch(time::MonoTime now) {
  for (const auto& c : carriers) {
    if (c->wasStalled || c->state(now, cfg.ProbeInterval) != Health::Stalled) continue;
    c->wasStalled = true;
    ++c->stalls;
    c->stallSince = now;
    markRWCStalled(c->rwc);
    logf("draxo2: carrier " + std::to_string(c->id) + " stalled (gap " +
         time::durationText(toMs(now - c->lastRecvAt())) + ", inflight " + std::to_string(c->inflight) +
         ", probe out " + (c->probeOutstanding ? "true" : "false") + " sent " +
         time::durationText(toMs(now - c->probeSent)) + " ago, srtt " + time::durationText(c->srtt) + " rto " +
         time::durationText(c->rto()) + ")");
  }
}

}  // namespace korvel::core::draxo2
