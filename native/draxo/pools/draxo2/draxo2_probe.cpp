#include "native/draxo/pools/draxo2/draxo2_probe.h"

#include "lib/runtime/timer.h"

#include <utility>

namespace korvel::core::pools {

asio::awaitable<void> probeDraxo2Later(runtime::Runtime& rt, runtime::CancelToken ctx, draxo2ProbeDial dial,
                                       std::string key, draxo2FailureMemory* failures) {
  if (!dial || !failures) co_return;
  auto waiting = runtime::sleepFor(rt, draxo2Probe, ctx);
  if (runtime::Error ended = co_await std::move(waiting)) co_return;
  runtime::WithCancel limit = ctx.withTimeout(rt, draxo2ProbeDialLimit);
  auto dialling = dial(limit.token);
  const runtime::Error failed = co_await std::move(dialling);
  limit.cancel();
  if (!failed) failures->forget(key);
}

}  // namespace korvel::core::pools
