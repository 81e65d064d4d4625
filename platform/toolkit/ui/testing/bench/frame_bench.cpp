// Frame time of a realistic page: the gallery's location list under a frosted draggable
// sheet (one backdrop blur, a few hundred render objects). Every iteration moves the sheet
// a little, so each frame lays out, paints the whole view and blurs the backdrop again.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/toolkit/ui/backend/gui_application.h"
#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/testing/tests/gallery_page.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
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
  WidgetTester tester(WidgetTesterOptions{.devicePixelRatio = static_cast<double>(state.range(0))});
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
}
BENCHMARK(BM_GalleryFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::toolkit::ui
