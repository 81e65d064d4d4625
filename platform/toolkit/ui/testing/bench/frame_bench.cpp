// Frame time of a realistic page: the gallery's location list under a frosted draggable
// sheet (one backdrop blur, a few hundred render objects). Every iteration moves the sheet
// a little, so each frame lays out, paints and blurs the backdrop again. The second
// argument: 0 paints every frame whole, 1 keeps the frame and repaints what changed
// (both in one run, side by side). BM_GallerySheetContent repaints what lies on the sheet
// every frame, over a backdrop that does not change (a ticking painter on the sheet).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/ui/backend/gui_application.h"
#include "platform/toolkit/ui/painting/text/text_layout_cache.h"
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
  // Blurs computed per frame (the sheet goes back and forth between two places, whose
  // backdrops the blur cache keeps).
  state.counters["blurs"] = benchmark::Counter(double(tester.view().retainedFrame().backdropBlurs().misses()),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GalleryFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A drag that does not come back to where it was: the sheet walks from 0.35 to 0.55 and
// back in steps of about a pixel and a half, so what lies under it differs every frame and
// its backdrop is blurred again (the cache hits only at the turns, where the finger
// retraces its last positions).
void BM_GallerySheetDrag(benchmark::State& state) {
  ensureGuiApplication();
  WidgetTester tester(WidgetTesterOptions{.devicePixelRatio = static_cast<double>(state.range(0)),
                                          .retainFrames = state.range(1) != 0});
  auto sheet = std::make_shared<DraggableScrollableController>();
  tester.pumpWidget(gallery::page(sheet));
  tester.pump(16ms);
  constexpr int kSteps = 100;
  int step = 0;
  for (auto _ : state) {
    const int along = step % (2 * kSteps);
    const int at = along < kSteps ? along : 2 * kSteps - along;
    sheet->jumpTo(0.35 + 0.2 * at / kSteps);
    ++step;
    tester.pump(16ms);
  }
  const BackdropBlurCache& blurs = tester.view().retainedFrame().backdropBlurs();
  state.counters["blurs"] = benchmark::Counter(double(blurs.misses()), benchmark::Counter::kAvgIterations);
  state.counters["whole_frames"] = benchmark::Counter(double(tester.view().retainedFrame().fullFrames()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GallerySheetDrag)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The sheet's content repaints every frame while nothing under the sheet changes: the
// retained frame repaints the sheet and takes its blur from the backdrop blur cache.
void BM_GallerySheetContent(benchmark::State& state) {
  ensureGuiApplication();
  WidgetTester tester(WidgetTesterOptions{.devicePixelRatio = static_cast<double>(state.range(0)),
                                          .retainFrames = state.range(1) != 0});
  auto sheet = std::make_shared<DraggableScrollableController>();
  tester.pumpWidget(gallery::page(sheet));
  tester.pump(16ms);
  RenderObject& frosted = tester.renderObject(find::byType<BackdropFilter>());
  for (auto _ : state) {
    frosted.visitChildren([](RenderObject& content) { content.markNeedsPaint(); });
    tester.pump(16ms);
  }
  const BackdropBlurCache& blurs = tester.view().retainedFrame().backdropBlurs();
  state.counters["blurs"] = benchmark::Counter(double(blurs.misses()), benchmark::Counter::kAvgIterations);
  state.counters["whole_frames"] = benchmark::Counter(double(tester.view().retainedFrame().fullFrames()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GallerySheetContent)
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

// What a painter that makes its text painters every frame pays (a ring's letters, badges,
// labels measured to fit): thirty labels laid out per frame, with the text layout cache
// (1) and without it (0). The texts are made before the clock starts.
void BM_TextPaintersPerFrame(benchmark::State& state) {
  ensureGuiApplication();
  TextLayoutCache& cache = TextLayoutCache::forThisThread();
  cache.clear();
  cache.setMaxEntries(state.range(0) != 0 ? TextLayoutCache::kDefaultMaxEntries : 0);
  std::vector<TextSpan> labels;
  for (int i = 0; i < 30; ++i) {
    labels.push_back(TextSpan{.text = "Location " + std::to_string(i + 1) + " · " + std::to_string(20 + i * 7 % 70) + "%",
                              .style = TextStyle{.color = Color(0xFF1B1F2A), .fontSize = 15}});
  }
  for (auto _ : state) {
    for (const TextSpan& label : labels) {
      TextPainter painter(label);
      painter.layout(0, 300);
      benchmark::DoNotOptimize(painter.width());
    }
  }
  cache.setMaxEntries(TextLayoutCache::kDefaultMaxEntries);
}
BENCHMARK(BM_TextPaintersPerFrame)->Arg(0)->Arg(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::toolkit::ui
