// Chan<T> throughput on a real thread pool: items per second through one channel with one
// or several producers and consumers, and the non-blocking fast path on one thread.
#include "lib/runtime/chan.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/task_group.h"
#include "lib/time/system_clock.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace korvel::runtime {
namespace {

asio::awaitable<Error> produce(Chan<std::uint64_t> chan, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    if (Error err = co_await chan.send(static_cast<std::uint64_t>(i))) co_return err;
  }
  co_return Error();
}

asio::awaitable<Error> consume(Chan<std::uint64_t> chan) {
  for (;;) {
    auto item = co_await chan.recv();
    if (!item) co_return is(item.error(), ErrorKind::closed) ? Error() : item.error();
    benchmark::DoNotOptimize(*item);
  }
}

// Arguments: producers, consumers, capacity.
void BM_ChanThroughput(benchmark::State& state) {
  const auto producers = state.range(0);
  const auto consumers = state.range(1);
  const auto capacity = static_cast<std::size_t>(state.range(2));
  constexpr std::int64_t kItemsPerProducer = 20'000;
  Runtime rt(time::SystemClock::instance(), {.threads = 4});
  for (auto _ : state) {
    Chan<std::uint64_t> chan(capacity);
    TaskGroup senders(rt, CancelToken());
    TaskGroup receivers(rt, CancelToken());
    for (std::int64_t c = 0; c < consumers; ++c) receivers.spawn(consume(chan));
    for (std::int64_t p = 0; p < producers; ++p) senders.spawn(produce(chan, kItemsPerProducer));
    senders.joinBlocking();
    chan.close();
    receivers.joinBlocking();
  }
  state.SetItemsProcessed(state.iterations() * producers * kItemsPerProducer);
}
BENCHMARK(BM_ChanThroughput)
    ->ArgNames({"producers", "consumers", "capacity"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 64})
    ->Args({4, 4, 64})
    ->Args({8, 2, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ChanTrySendTryRecv(benchmark::State& state) {
  Chan<std::uint64_t> chan(64);
  std::uint64_t i = 0;
  for (auto _ : state) {
    chan.trySend(i++);
    benchmark::DoNotOptimize(chan.tryRecv());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChanTrySendTryRecv);

}  // namespace
}  // namespace korvel::runtime
