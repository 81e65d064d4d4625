// The home page's frame time at 400 x 720 while its ring animates (a connect under way: the
// border turns), drawn the way the program draws it (the app's theme, fonts, artwork and
// texts), at device pixel ratio 1 and 2, side by side in one run:
//
//   build/app/korvel_app_home_frame_bench
//
// Each iteration is one frame 16 ms after the last: layout, paint and rasterisation of the
// whole page on the UI thread. Three repetitions per ratio; the median is the figure.

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/pages/home/view/bench/home_bench_page.h"

namespace korvel::app {
namespace {

void HomePageFrame(benchmark::State& state) {
  HomeBenchPage bench(state, {ActiveService::fromJson({{"id", "paris"}, {"location", "Paris"}, {"ipv4", "10.0.0.1"}})});
  if (!bench.ready()) return;
  for (auto _ : state) {
    bench.screen().tester().pump(std::chrono::milliseconds(16));
  }
}

BENCHMARK(HomePageFrame)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::app
