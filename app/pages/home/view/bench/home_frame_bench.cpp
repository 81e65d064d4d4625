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
#include <memory>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

void HomePageFrame(benchmark::State& state) {
  if (!screen_testing::programFontsPresent()) {
    state.SkipWithError("Raleway is not in the program's asset folder (run scripts/setup-fonts, then build)");
    return;
  }
  const screen_testing::ScreenLook look{"en", static_cast<double>(state.range(0))};
  screen_testing::AppScreen screen(look);
  // The page's own loads reach a backend that never answers: the frames are the page's alone.
  MyAPI::reset();
  MyAPI::accessToken = testing::accessTokenOf("bench-customer");
  auto backend = toolkit::http::FakeHttpAdapter::create(screen.tester().executor());
  ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), backend));
  screen.show(HomePage::create({}));
  screen.tester().pump();
  HomePageState& page = screen.tester().state<HomePageState>(ui::find::byType<HomePage>());
  page.update([&] {
    page._services = {ActiveService::fromJson({{"id", "paris"}, {"location", "Paris"}, {"ipv4", "10.0.0.1"}})};
    page._selectedService = page._services.front();
    page._servicesLoading = false;
    page.connectState(ConnectState::connecting);
  });
  screen.waitForImages();
  for (int i = 0; i < 30; ++i) screen.tester().pump(std::chrono::milliseconds(16));
  for (auto _ : state) {
    screen.tester().pump(std::chrono::milliseconds(16));
  }
  state.counters["ratio"] = look.devicePixelRatio;
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  MyAPI::reset();
  ApiEndpoint::setContext({});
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
