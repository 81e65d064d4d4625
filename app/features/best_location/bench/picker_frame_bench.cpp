// The location picker's frame time at 400 x 720 while the list scrolls through a large test
// catalogue (100 countries of four cities each) and its latency labels refresh (a probe
// answering every location after 60 to 200 ms of virtual time, eight at a time), drawn the
// way the program draws it (the app's theme, fonts, flags and texts), at device pixel ratio 1
// and 2:
//
//   build/app/korvel_app_picker_frame_bench
//
// Each iteration is one frame 16 ms after the last with a wheel turn of 36 pixels down the
// list: layout, paint and rasterisation of the whole picker on the
// UI thread, with the rows that scroll in built then. The catalogue is made, the picker shown
// and 30 frames drawn before the clock starts. Three repetitions per ratio; the median is the
// figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/picker/tests/scripted_probe.h"
#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

class PickerBench {
 public:
  // `refreshing`: the picker refreshes its latencies while it scrolls; otherwise every
  // location already has a fresh latency and the labels stand still.
  PickerBench(benchmark::State& state, bool refreshing) : _state(state) {
    if (!screen_testing::programFontsPresent()) {
      state.SkipWithError("Raleway is not in the program's asset folder (run scripts/setup-fonts, then build)");
      return;
    }
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>("eth0=10.0.0.2")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    _countries = std::make_shared<const std::vector<VpnCountry>>(test_catalogue::large(100, 4));
    _look = screen_testing::ScreenLook{"en", static_cast<double>(state.range(0))};
    _screen.emplace(*_look);
    // Every location answers, at a spread of times, so labels change frame after frame.
    _probe = std::make_shared<testing::ScriptedProbe>(_screen->tester().executor(), std::chrono::milliseconds(60));
    int i = 0;
    for (const VpnCountry& country : *_countries) {
      for (const VpnPackage& package : country.packages) {
        _probe->answers[*package.location] = {std::chrono::milliseconds(15 + (i++ * 37) % 260)};
      }
    }
    std::shared_ptr<testing::ScriptedProbe> probe = _probe;
    LocationProbeFactory factory = [probe] { return LocationProbeHandle{probe, [] {}}; };
    if (!refreshing) {
      for (const auto& [location, answer] : _probe->answers) {
        LocationRttCache::record(location, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*answer.latency).count()),
                                 LocationRttCache::kSourcePicker);
      }
      factory = nullptr;
    }
    _screen->show(LocationPicker::create({.countries = _countries,
                                          .selectedCountryId = _countries->front().id,
                                          .selectedCityId = _countries->front().defaultCity()->id,
                                          .onPick = [](const VpnCountry&, const VpnCity&) {},
                                          .onFindBest = [] {},
                                          .latencyLabel = &LocationRttLabel::forLocation,
                                          .probeFactory = factory}));
    _screen->tester().pump();
    _screen->waitForImages();
    for (int f = 0; f < 30; ++f) _screen->tester().pump(std::chrono::milliseconds(16));
    _listCentre = _screen->tester().getCenter(ui::find::byType<ui::ListView>());
  }
  ~PickerBench() {
    if (!_screen) return;
    _state.counters["ratio"] = _look->devicePixelRatio;
    _state.counters["measured"] = static_cast<double>(_probe->asked.size());
    _screen->tester().pumpWidget(ui::SizedBox::create({}));
    _screen->tester().idle();
    _screen.reset();
    RttVantage::setSources({});
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }
  PickerBench(const PickerBench&) = delete;
  PickerBench& operator=(const PickerBench&) = delete;

  bool ready() const { return _screen.has_value(); }

  // One frame: a wheel turn over the list, then 16 ms of the app's time. 120 frames of 36
  // pixels stay well inside the list (some 6000 pixels of rows).
  void frame() {
    ui::WidgetTester& tester = _screen->tester();
    tester.scrollAt(_listCentre, {0, 36.0});
    tester.pump(std::chrono::milliseconds(16));
  }

 private:
  benchmark::State& _state;
  std::shared_ptr<const std::vector<VpnCountry>> _countries;
  std::shared_ptr<testing::ScriptedProbe> _probe;
  std::optional<screen_testing::ScreenLook> _look;
  std::optional<screen_testing::AppScreen> _screen;
  ui::Offset _listCentre;
};

// The figure: scrolling while the labels refresh.
void PickerScrollFrame(benchmark::State& state) {
  PickerBench bench(state, true);
  if (!bench.ready()) return;
  for (auto _ : state) bench.frame();
}

// The same scroll with the labels standing still: the picker's own share of the frame.
void PickerScrollFrameStillLabels(benchmark::State& state) {
  PickerBench bench(state, false);
  if (!bench.ready()) return;
  for (auto _ : state) bench.frame();
}

BENCHMARK(PickerScrollFrame)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PickerScrollFrameStillLabels)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::app
