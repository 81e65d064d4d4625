#pragma once

// HomeBenchPage: the home page the frame benchmarks measure, drawn the way the program draws
// it, signed in with the given services over a backend that never answers (the frames are the
// page's alone), a connect under way (the ring's border turns), its artwork decoded and 30
// frames drawn before the clock starts. Gone with the object.
//
//   HomeBenchPage bench(state, services);
//   if (!bench.ready()) return;              // skipped: no Raleway in the asset folder
//   for (auto _ : state) bench.screen().tester().pump(16ms);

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
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

class HomeBenchPage {
 public:
  // The device pixel ratio is the benchmark's argument.
  HomeBenchPage(benchmark::State& state, const ActiveServiceList& services) : _state(state) {
    if (!screen_testing::programFontsPresent()) {
      state.SkipWithError("Raleway is not in the program's asset folder (run scripts/setup-fonts, then build)");
      return;
    }
    _look = screen_testing::ScreenLook{"en", static_cast<double>(state.range(0))};
    _screen.emplace(*_look);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("bench-customer");
    auto backend = toolkit::http::FakeHttpAdapter::create(_screen->tester().executor());
    ApiEndpoint::setContext(testing::fakeEndpointContext(_screen->tester().executor(), backend));
    _screen->show(HomePage::create({}));
    _screen->tester().pump();
    HomePageState& shown = page();
    shown.update([&] {
      shown._servicesList._services = services;
      shown._selectedService = shown._servicesList._services.front();
      shown._servicesList._servicesLoading = false;
      shown.connectState(ConnectState::connecting);
    });
    _screen->waitForImages();
    for (int i = 0; i < 30; ++i) _screen->tester().pump(std::chrono::milliseconds(16));
  }
  ~HomeBenchPage() {
    if (!_screen) return;
    _state.counters["ratio"] = _look->devicePixelRatio;
    _screen->tester().pumpWidget(toolkit::ui::SizedBox::create({}));
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  HomeBenchPage(const HomeBenchPage&) = delete;
  HomeBenchPage& operator=(const HomeBenchPage&) = delete;

  bool ready() const { return _screen.has_value(); }
  screen_testing::AppScreen& screen() { return *_screen; }
  HomePageState& page() {
    return _screen->tester().state<HomePageState>(toolkit::ui::find::byType<HomePage>());
  }

 private:
  benchmark::State& _state;
  // The connection controller the page reads, installed for the bench's lifetime.
  testing::ScopedConnectionState _connection;
  std::optional<screen_testing::ScreenLook> _look;
  std::optional<screen_testing::AppScreen> _screen;
};

}  // namespace korvel::app
