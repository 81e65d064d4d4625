// The home page's frame time while a finger drags the services sheet up and down over its
// list, with the ring animating (a connect under way: the border turns), at 400 x 720, drawn
// the way the program draws it, at device pixel ratio 1 and 2:
//
//   build/app/korvel_app_sheet_drag_bench
//
// Each iteration is one frame 16 ms after the last with the finger moved 12 px since the
// previous one (turning at the sheet's stops): the drag's layout of the sheet, the page's
// after-frame measuring, paint and rasterisation. The page, its services and the finger are
// set up before the clock; three repetitions per ratio, the median is the figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/pages/home/view/bench/home_bench_page.h"
#include "platform/toolkit/ui/testing/test_gesture.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

ActiveServicePtr listed(int i) {
  static const char* places[] = {"Paris, FR", "Oslo, NO", "Tokyo, JP", "Madrid, ES", "Berlin, DE", "Lisbon, PT"};
  return ActiveService::fromJson(json::Json{{"id", "svc-" + std::to_string(i)},
                                            {"location", places[i % 6]},
                                            {"ipv4", "10.0.0." + std::to_string(i + 1)}});
}

ActiveServiceList twelveServices() {
  ActiveServiceList services;
  for (int i = 0; i < 12; ++i) services.push_back(listed(i));
  return services;
}

void SheetDragFrame(benchmark::State& state) {
  HomeBenchPage bench(state, twelveServices());
  if (!bench.ready()) return;
  HomePageState& page = bench.page();
  // The finger goes down on the collapsed block, inside the sheet's list.
  const ui::Rect area = *page._sheet._vpnSheetKey->currentGlobalRect();
  std::optional<ui::TestGesture> finger =
      bench.screen().tester().startGesture({area.center().dx, area.bottom - page._sheet._homeSheetMinPx / 2});
  double step = -12;
  for (auto _ : state) {
    const double size = page._sheet._vpnSheetController->size();
    if (size >= page._sheet._vpnSheetMaxSize - 0.001) step = 12;
    if (size <= page._sheet._vpnSheetMinSize.value_or(0) + 0.001) step = -12;
    finger->moveBy({0, step});
    bench.screen().tester().pump(std::chrono::milliseconds(16));
  }
  finger->up();
  finger.reset();
}

BENCHMARK(SheetDragFrame)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::app
