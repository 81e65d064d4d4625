#include "native/draxo/pools/family/family_prober.h"

#include "lib/runtime/ticker.h"

#include <utility>

namespace korvel::core::pools {

asio::awaitable<void> runProbes(runtime::Runtime& rt, runtime::CancelToken ctx, std::shared_ptr<familyHealth> health,
                                familyProbeFunc probe) {
  if (!health || !probe) co_return;
  runtime::Ticker tick(rt, familyProbeTick);
  for (;;) {
    auto ticking = tick.wait(ctx);
    const runtime::Error ended = co_await std::move(ticking);
    if (ended || ctx.isDone()) co_return;
    const std::optional<familyProbe> due = health->dueProbe();
    if (!due) continue;
    auto probing = probe(ctx, due->address);
    const runtime::Error outcome = co_await std::move(probing);
    health->probeDone(due->role, outcome);
  }
}

}  // namespace korvel::core::pools
