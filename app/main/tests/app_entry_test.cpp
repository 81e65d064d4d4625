// Loads the real app library through the engine, as the runner does, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/main/app_support_folder.h"
#include "app/main/backend_address.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/engine/view_controller.h"
#include "platform/toolkit/ui/backend/headless_view.h"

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

  engine::EngineProject project(std::vector<std::string> arguments = {}) {
    engine::EngineProject p;
    p.assetsPath = folder / "assets";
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
  // The gate's splash, or the home page's background once the start-up steps ended (here
  // they end at once: no backend answers).
  const toolkit::ui::Color centre = view->pixel({200, 360});
  EXPECT_TRUE(centre == KorvelPalette::splash || centre == KorvelPalette::base) << ::testing::PrintToString(centre);

  // There are no translation files here: the start goes on without them.
  EXPECT_TRUE(logs.containsFragment("[STARTUP] localization init skipped: ")) << ::testing::PrintToString(logs.formatted());
  // The start-up steps ran after the first frame.
  ui.advance(5s);
  EXPECT_TRUE(logs.containsFragment("HealthCheck")) << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(logs.containsFragment("start failed"));
}

}  // namespace
}  // namespace korvel::app
