// Frame time of a realistic page: the gallery's location list under a frosted draggable
// sheet (one backdrop blur, a few hundred render objects). Every iteration moves the sheet
// a little, so each frame lays out, paints and blurs the backdrop again. The second
// argument: 0 paints every frame whole, 1 keeps the frame and repaints what changed
// (both in one run, side by side).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/toolkit/ui/backend/gui_application.h"
#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/testing/tests/gallery_page.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {
namespace {

int countRenderObjects(const RenderObject& object) {
  int count = 1;
  object.visitChildren([&](RenderObject& child) { count += countRenderObjects(child); });
  return count;
}

void BM_GalleryFrame(benchmark::State& state) {
  ensureGuiApplication();
  WidgetTester tester(WidgetTesterOptions{.devicePixelRatio = static_cast<double>(state.range(0)),
                                          .retainFrames = state.range(1) != 0});
  auto sheet = std::make_shared<DraggableScrollableController>();
  tester.pumpWidget(gallery::page(sheet));
  tester.pump(16ms);
  bool up = false;
  const std::uint64_t framesBefore = tester.binding().framesDrawn();
  for (auto _ : state) {
    sheet->jumpTo(up ? 0.42 : 0.4);
    up = !up;
    tester.pump(16ms);
  }
  // Frames drawn per iteration (1 when each pump draws exactly the moved frame).
  state.counters["frames"] = benchmark::Counter(double(tester.binding().framesDrawn() - framesBefore),
                                                benchmark::Counter::kAvgIterations);
  state.counters["render_objects"] = countRenderObjects(*tester.binding().renderView());
  state.counters["whole_frames"] = benchmark::Counter(double(tester.view().retainedFrame().fullFrames()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GalleryFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The gallery with nothing moving but one animated painter: what a ring's tick costs.
void BM_GalleryTick(benchmark::State& state) {
  ensureGuiApplication();
  WidgetTester tester(WidgetTesterOptions{.devicePixelRatio = static_cast<double>(state.range(0)),
                                          .retainFrames = state.range(1) != 0});
  auto sheet = std::make_shared<DraggableScrollableController>();
  tester.pumpWidget(gallery::page(sheet));
  tester.pump(16ms);
  // The first row's box repaints each frame, as a ticking painter would.
  RenderObject& row = tester.renderObject(find::byType<RepaintBoundary>().at(1));
  for (auto _ : state) {
    row.markNeedsPaint();
    tester.pump(16ms);
  }
  state.counters["whole_frames"] = benchmark::Counter(double(tester.view().retainedFrame().fullFrames()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GalleryTick)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::toolkit::ui
