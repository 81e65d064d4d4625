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
#include <memory>
#include <optional>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/test_gesture.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

ActiveServicePtr listed(int i) {
  static const char* places[] = {"Paris, FR", "Oslo, NO", "Tokyo, JP", "Madrid, ES", "Berlin, DE", "Lisbon, PT"};
  return ActiveService::fromJson(json::Json{{"id", "svc-" + std::to_string(i)},
                                            {"location", places[i % 6]},
                                            {"ipv4", "10.0.0." + std::to_string(i + 1)}});
}

void SheetDragFrame(benchmark::State& state) {
  if (!screen_testing::programFontsPresent()) {
    state.SkipWithError("Raleway is not in the program's asset folder (run scripts/setup-fonts, then build)");
    return;
  }
  const screen_testing::ScreenLook look{"en", static_cast<double>(state.range(0))};
  screen_testing::AppScreen screen(look);
  MyAPI::reset();
  MyAPI::accessToken = testing::accessTokenOf("bench-customer");
  auto backend = toolkit::http::FakeHttpAdapter::create(screen.tester().executor());
  ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), backend));
  screen.show(HomePage::create({}));
  screen.tester().pump();
  HomePageState& page = screen.tester().state<HomePageState>(ui::find::byType<HomePage>());
  page.update([&] {
    for (int i = 0; i < 12; ++i) page._services.push_back(listed(i));
    page._selectedService = page._services.front();
    page._servicesLoading = false;
    page.connectState(ConnectState::connecting);
  });
  screen.waitForImages();
  for (int i = 0; i < 30; ++i) screen.tester().pump(std::chrono::milliseconds(16));
  // The finger goes down on the collapsed block, inside the sheet's list.
  const ui::Rect area = *page._vpnSheetKey->currentGlobalRect();
  std::optional<ui::TestGesture> finger =
      screen.tester().startGesture({area.center().dx, area.bottom - page._homeSheetMinPx / 2});
  double step = -12;
  for (auto _ : state) {
    const double size = page._vpnSheetController->size();
    if (size >= page._vpnSheetMaxSize - 0.001) step = 12;
    if (size <= page._vpnSheetMinSize.value_or(0) + 0.001) step = -12;
    finger->moveBy({0, step});
    screen.tester().pump(std::chrono::milliseconds(16));
  }
  finger->up();
  finger.reset();
  state.counters["ratio"] = look.devicePixelRatio;
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  MyAPI::reset();
  ApiEndpoint::setContext({});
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
