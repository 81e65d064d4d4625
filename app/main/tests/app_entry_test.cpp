// Loads the real app library through the engine, as the runner does, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "app/main/app_fonts.h"
#include "app/main/app_images.h"
#include "app/main/app_support_folder.h"
#include "app/main/backend_address.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/engine/view_controller.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <set>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace engine = toolkit::engine;

class AppEntryTest : public ::testing::Test {
 protected:
  AppEntryTest() {
    std::random_device device;
    folder = std::filesystem::temp_directory_path() / ("korvel-app-entry-" + std::to_string(device()));
    std::filesystem::create_directories(folder);
    setenv(kAppSupportDirVariable, folder.c_str(), 1);
    // Every backend host leads to a closed local port: the start meets no backend and no
    // name is looked up.
    setenv(kBackendAddressVariable, "127.0.0.1:9", 1);
  }
  ~AppEntryTest() override {
    unsetenv(kAppSupportDirVariable);
    unsetenv(kBackendAddressVariable);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  engine::EngineProject project(std::vector<std::string> arguments = {}, std::filesystem::path assets = {}) {
    engine::EngineProject p;
    p.assetsPath = assets.empty() ? folder / "assets" : assets;
    p.icuDataPath = folder / "icudtl.dat";
    p.appLibraryPath = KORVEL_APP_LIBRARY_PATH;
    p.entrypointArguments = std::move(arguments);
    return p;
  }

  std::filesystem::path folder;
  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
};

TEST_F(AppEntryTest, EntryRunsTheStartAndTheEngineDrawsAFrame) {
  engine::EngineViewController controller(400, 720, project({"--korvel-login"}), ui,
                                          engine::EngineViewOptions{.headless = true});
  ASSERT_NE(controller.engine(), nullptr) << ::testing::PrintToString(logs.formatted());
  toolkit::ui::HeadlessView* view = controller.view()->headlessView();
  ASSERT_NE(view, nullptr);

  bool drawn = false;
  controller.engine()->setNextFrameCallback([&] { drawn = true; });
  ui.advanceUntil([&] { return drawn; }, 10s);
  EXPECT_TRUE(drawn) << "the first screen was drawn";
  EXPECT_GE(view->framesPainted(), 1u);
  ASSERT_FALSE(view->frame().isNull());
  // The gate's splash, or the first screen once the start-up steps ended (here they end at
  // once: no backend answers): nobody is signed in, so the sign-in screen, whose sign-in
  // button lies at the centre.
  const toolkit::ui::Color centre = view->pixel({200, 360});
  EXPECT_TRUE(centre == KorvelPalette::splash || centre == KorvelPalette::base || centre == KorvelPalette::accentFace)
      << ::testing::PrintToString(centre);

  // There are no translation files here: the start goes on without them.
  EXPECT_TRUE(logs.containsFragment("[STARTUP] localization init skipped: ")) << ::testing::PrintToString(logs.formatted());
  // The start-up steps ran after the first frame.
  ui.advance(5s);
  EXPECT_TRUE(logs.containsFragment("HealthCheck")) << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(logs.containsFragment("start failed"));
}

// The engine calls the entry again in the same process after the first engine and its UI
// executor are gone (the library stays loaded, its process-wide services with it): the
// second run draws its first screen, and its start-up health check goes out and comes back
// on the second run's own loop, not through a transport the first run made.
TEST_F(AppEntryTest, ASecondRunInTheSameProcessStartsAfreshOnItsOwnLoop) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    logs.clear();
    // Each run has its own clock and loop, gone with its engine at the end of the scope.
    auto runClock = std::make_unique<time::VirtualClock>();
    auto runLoop = std::make_unique<toolkit::async::VirtualExecutor>(*runClock);
    {
      engine::EngineViewController controller(400, 720, project({"--korvel-login"}), *runLoop,
                                              engine::EngineViewOptions{.headless = true});
      ASSERT_NE(controller.engine(), nullptr) << ::testing::PrintToString(logs.formatted());
      bool drawn = false;
      controller.engine()->setNextFrameCallback([&] { drawn = true; });
      runLoop->advanceUntil([&] { return drawn; }, 10s);
      ASSERT_TRUE(drawn) << "the first screen was drawn";

      // The check's request meets the closed local port: a failure answer, within the
      // step's bound, not the bound's own timeout.
      const auto checked = [&] {
        return logs.containsFragment("HealthCheck failure = ") || logs.containsFragment("health check skipped");
      };
      // The start-up steps wait on the clock before the check goes out; the clock stays short
      // of the check's 4 s bound while its request runs, and the answer is real I/O, waited for
      // as such, however slowly a loaded machine delivers it.
      for (int turn = 0; turn < 60 && !checked(); ++turn) {
        runLoop->advance(50ms);
        while (runLoop->pumpIo(20ms)) {
        }
      }
      runLoop->pumpUntil(checked, 60s);
      EXPECT_TRUE(logs.containsFragment("HealthCheck failure = ")) << ::testing::PrintToString(logs.formatted());
      EXPECT_FALSE(logs.containsFragment("health check skipped")) << ::testing::PrintToString(logs.formatted());
      EXPECT_FALSE(logs.containsFragment("start failed"));
    }
    runLoop.reset();
    runClock.reset();
  }
}

#ifdef KORVEL_PROGRAM_ASSETS_DIR
// With the program's own asset folder, as the build lays it out: the entry loads Raleway
// and the icon font from it and gives the view the artwork, so the first frame shows the
// splash's pictures and nothing is logged as missing or fallen back.
TEST_F(AppEntryTest, TheProgramsAssetFolderGivesTheTypefaceTheIconsAndTheArtwork) {
  KORVEL_REQUIRE_FONT(std::filesystem::exists(std::filesystem::path(KORVEL_PROGRAM_ASSETS_DIR) / kAppFontFolder /
                                              "Raleway-Regular.ttf"),
                      "Raleway in the program's asset folder (run scripts/setup-fonts, then build)");
  toolkit::ui::FontRegistry::setCurrent(nullptr);
  engine::EngineViewController controller(400, 720, project({"--korvel-login"}, KORVEL_PROGRAM_ASSETS_DIR), ui,
                                          engine::EngineViewOptions{.headless = true});
  ASSERT_NE(controller.engine(), nullptr) << ::testing::PrintToString(logs.formatted());
  toolkit::ui::HeadlessView* view = controller.view()->headlessView();
  ASSERT_NE(view, nullptr);
  bool drawn = false;
  controller.engine()->setNextFrameCallback([&] { drawn = true; });
  ui.advanceUntil([&] { return drawn; }, 10s);
  ASSERT_TRUE(drawn);
  // The first frame: the gate's splash in its own colour while its pictures decode on
  // worker threads, or already the application's page when the start-up steps ended before
  // it (they do here: nothing in them waits on time).
  const QImage firstFrame = view->frame();
  ASSERT_FALSE(firstFrame.isNull());
  // Nobody is signed in: the application's page is the sign-in screen, its button at the centre.
  const toolkit::ui::Color centre = view->pixel({200, 360});
  EXPECT_TRUE(centre == KorvelPalette::splash || centre == KorvelPalette::base || centre == KorvelPalette::accentFace)
      << ::testing::PrintToString(centre);
  const std::filesystem::path firstFrameShot = toolkit::ui::testing::testOutputDir() / "app_entry_first_frame.png";
  EXPECT_TRUE(firstFrame.save(QString::fromStdString(firstFrameShot.string())));

  // The first screen, once the pictures have arrived (a real-time wait for the workers with
  // the clock standing, then the next frame).
  ui.advance(500ms);
  while (ui.pumpIo(300ms)) {
  }
  ui.advance(20ms);
  const std::shared_ptr<const toolkit::ui::FontRegistry> fonts = toolkit::ui::FontRegistry::current();
  ASSERT_NE(fonts, nullptr) << "the entry installed no font registry";
  const std::vector<std::string>& families = fonts->loadedFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "Raleway"), families.end()) << ::testing::PrintToString(families);
  EXPECT_EQ(fonts->iconFamily(), "Material Icons");
  EXPECT_FALSE(logs.containsFragment(kFontFallbackLine)) << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(logs.containsFragment(kMissingAssetLine)) << ::testing::PrintToString(logs.formatted());

  // The first screen is artwork, not flat colour: a flat screen has a handful of colours,
  // the gradients hundreds.
  const QImage frame = view->frame();
  ASSERT_FALSE(frame.isNull());
  std::set<QRgb> colours;
  for (int y = 0; y < frame.height(); y += 4) {
    for (int x = 0; x < frame.width(); x += 4) colours.insert(frame.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 200u);
  const std::filesystem::path shot = toolkit::ui::testing::testOutputDir() / "app_entry_first_screen.png";
  EXPECT_TRUE(frame.save(QString::fromStdString(shot.string())));
  std::cout << "screenshots: " << firstFrameShot << " " << shot << "\n";
}
#endif

}  // namespace
}  // namespace korvel::app
