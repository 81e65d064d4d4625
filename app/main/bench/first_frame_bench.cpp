// The first frame of the real app library, loaded through the engine on real time as the
// runner loads it, with the local HTTPS backend reachable (signed in as its test account)
// and with no backend at all (every backend host leads to a closed local port). Each sample
// is a fresh process, so nothing one start loaded (trust roots, TLS sessions) helps the next.
//
//   build/main/app/korvel_app_first_frame_bench
//
// Figures per side, medians of three: the time from the engine's start to its first drawn
// frame (the benchmark's time), to the first drawn frame that shows the home page
// ("home_page_ms"; -1 when it did not come within 10 s), and the UI thread's stalls during
// the first three seconds,
// while the start-up steps talk to the backend: how late a 5 ms ticker ran, added up
// ("ui_stalled_ms"), and its latest single run ("ui_longest_stall_ms", the longest time no
// frame could have been drawn) with when it began ("ui_longest_stall_at_ms", to find it in a
// profile of the same start).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/main/app_support_folder.h"
#include "app/main/backend_address.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/engine/host_application.h"
#include "platform/toolkit/engine/view_controller.h"
#include "lib/files/durable_replace.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "testing/backend/backend_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kChildFlag = "--first-frame-sample";

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether the engine's widget tree holds the home page.
bool showsHomePage(korvel::toolkit::engine::EngineViewController& controller) {
  if (controller.view() == nullptr || controller.view()->binding().rootElement() == nullptr) return false;
  bool found = false;
  std::function<void(korvel::toolkit::ui::Element&)> visit = [&](korvel::toolkit::ui::Element& element) {
    if (found) return;
    if (element.widget() && element.widget()->typeName() == "HomePage") {
      found = true;
      return;
    }
    element.visitChildren(visit);
  };
  visit(*controller.view()->binding().rootElement());
  return found;
}

// One start, in this (fresh) process: prints "first_frame_ms=... home_page_ms=...
// ui_stalled_ms=... ui_longest_stall_ms=...".
int runSample(int argc, char** argv, const fs::path& folder) {
  korvel::toolkit::engine::HostApplication app(argc, argv, {.headless = true});
  korvel::toolkit::async::Executor& ui = app.executor();
  korvel::toolkit::engine::EngineProject project;
#ifdef KORVEL_PROGRAM_ASSETS_DIR
  // The program's own fonts and artwork, as a person's start has them: without them every
  // icon misses its font and text shaping searches every installed font for it.
  project.assetsPath = KORVEL_PROGRAM_ASSETS_DIR;
#else
  project.assetsPath = folder / "assets";
#endif
  project.icuDataPath = folder / "icudtl.dat";
  project.appLibraryPath = KORVEL_APP_LIBRARY_PATH;

  double stalledMs = 0;
  double longestStallMs = 0;
  double longestStallAtMs = 0;
  double homePageMs = -1;
  const Clock::time_point start = Clock::now();
  // A ticker that should run every 5 ms: whatever holds the UI thread makes it late.
  auto expected = std::make_shared<Clock::time_point>(start + 5ms);
  std::function<void()> tick = [&] {
    const Clock::time_point now = Clock::now();
    const double late = std::max(0.0, std::chrono::duration<double, std::milli>(now - *expected).count());
    if (now - start < 3s) {
      stalledMs += late;
      if (late > longestStallMs) {
        longestStallMs = late;
        longestStallAtMs = std::chrono::duration<double, std::milli>(*expected - start).count();
      }
    }
    *expected = now + 5ms;
    // The stalls count for three seconds; the run goes on until the home page was drawn.
    if (now - start < 3s || (homePageMs < 0 && now - start < 10s)) {
      ui.postAfter(5ms, tick);
    } else {
      app.quit(0);
    }
  };
  ui.postAfter(5ms, tick);

  double firstFrameMs = -1;
  korvel::toolkit::engine::EngineViewController controller(400, 720, project, ui, {.headless = true});
  if (controller.engine() == nullptr) {
    std::cerr << "the engine did not start\n";
    return 1;
  }
  std::function<void()> onFrame = [&] {
    if (firstFrameMs < 0) firstFrameMs = millisSince(start);
    if (showsHomePage(controller)) {
      homePageMs = millisSince(start);
    } else {
      controller.engine()->setNextFrameCallback(onFrame);
    }
  };
  controller.engine()->setNextFrameCallback(onFrame);
  app.run();
  std::printf("first_frame_ms=%.3f home_page_ms=%.3f ui_stalled_ms=%.3f ui_longest_stall_ms=%.3f "
              "ui_longest_stall_at_ms=%.3f\n",
              firstFrameMs, homePageMs, stalledMs, longestStallMs, longestStallAtMs);
  std::fflush(stdout);
  // The sample is over: the process ends without tearing the app down.
  std::_Exit(firstFrameMs < 0 ? 1 : 0);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The backend both sides of one run share, started before any clock.
struct World {
  World() {
    std::random_device seed;
    root = fs::temp_directory_path() / ("korvel-first-frame-" + std::to_string(seed()));
    fs::create_directories(root);
    backend = std::make_unique<korvel::testing::backend::BackendServer>();
    backend->start();
    caFile = root / "ca.pem";
    std::ofstream(caFile) << backend->caCertificatePem();
    const auto reply = korvel::json::parse(readFile(fs::path(KORVEL_BACKEND_FIXTURES_DIR) / "refresh_token.json"));
    const korvel::json::Json& data = reply.value()["data"];
    session = korvel::json::writeCompact(
                  korvel::json::Json{{"access_token", data["access_token"]}, {"refresh_token", data["refresh_token"]}},
                  korvel::json::Utf8Policy::RefuseInvalid)
                  .value();
  }
  ~World() {
    backend.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  fs::path caFile;
  std::string session;
  std::unique_ptr<korvel::testing::backend::BackendServer> backend;
  int samples = 0;
};

World& world() {
  static World* w = new World();
  return *w;
}

struct Sample {
  double firstFrameMs = -1;
  double homePageMs = -1;
  double stalledMs = 0;
  double longestStallMs = 0;
  double longestStallAtMs = 0;
};

// A fresh support folder, the environment of one side, and a child process that starts the
// app; what it measured.
Sample spawnSample(bool withBackend, const char* self) {
  World& w = world();
  const fs::path folder = w.root / ("sample-" + std::to_string(++w.samples));
  fs::create_directories(folder);
  if (withBackend) {
    // Signed in: the start refreshes the session and checks the backend's health.
    korvel::files::replaceFile(folder / "session.json", w.session);
    setenv(korvel::app::kBackendAddressVariable, ("127.0.0.1:" + std::to_string(w.backend->port())).c_str(), 1);
    setenv(korvel::app::kBackendCaFileVariable, w.caFile.c_str(), 1);
  } else {
    setenv(korvel::app::kBackendAddressVariable, "127.0.0.1:9", 1);
    unsetenv(korvel::app::kBackendCaFileVariable);
  }
  setenv(korvel::app::kAppSupportDirVariable, folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string command = std::string("'") + self + "' " + kChildFlag + " '" + folder.string() + "' 2>/dev/null";
  Sample out;
  if (FILE* child = ::popen(command.c_str(), "r")) {
    char line[256] = {};
    while (std::fgets(line, sizeof line, child) != nullptr) {
      std::sscanf(line,
                  "first_frame_ms=%lf home_page_ms=%lf ui_stalled_ms=%lf ui_longest_stall_ms=%lf "
                  "ui_longest_stall_at_ms=%lf",
                  &out.firstFrameMs, &out.homePageMs, &out.stalledMs, &out.longestStallMs, &out.longestStallAtMs);
    }
    ::pclose(child);
  }
  return out;
}

const char* selfPath = nullptr;

void BM_FirstFrame(benchmark::State& state, bool withBackend) {
  for (auto _ : state) {
    const Sample sample = spawnSample(withBackend, selfPath);
    if (sample.firstFrameMs < 0) {
      state.SkipWithError("the app drew no frame");
      return;
    }
    state.SetIterationTime(sample.firstFrameMs / 1000.0);
    state.counters["home_page_ms"] = sample.homePageMs;
    state.counters["ui_stalled_ms"] = sample.stalledMs;
    state.counters["ui_longest_stall_ms"] = sample.longestStallMs;
    state.counters["ui_longest_stall_at_ms"] = sample.longestStallAtMs;
  }
}

BENCHMARK_CAPTURE(BM_FirstFrame, with_backend, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrame, without_backend, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kChildFlag) return runSample(argc, argv, argv[2]);
  selfPath = "/proc/self/exe";
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  static std::string selfText = error ? std::string(argv[0]) : self.string();
  selfPath = selfText.c_str();
  world();  // the backend is up before the first sample's clock starts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &world();
  return 0;
}
