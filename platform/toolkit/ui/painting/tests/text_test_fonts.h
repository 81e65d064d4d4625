#pragma once

// What the text and font tests share: a QGuiApplication on the offscreen platform (made on
// first use, never in main), and one font registry with the app's fonts.

#include "platform/toolkit/ui/painting/font_registry.h"
#include "testing/support/peer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace korvel::toolkit::ui::text_testing {

inline void ensureGuiApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "korvel_toolkit_ui_tests";
  static char* argv[] = {name, nullptr};
  // Destroyed when the test program's tests are over, not by exit handlers: by then Qt's
  // own globals may be gone, and the application's destructor touches them.
  class Teardown : public ::testing::Environment {
   public:
    explicit Teardown(QGuiApplication* app) : _app(app) {}
    void TearDown() override { delete _app; }

   private:
    QGuiApplication* _app;
  };
  ::testing::AddGlobalTestEnvironment(new Teardown(new QGuiApplication(argc, argv)));
}

inline std::filesystem::path ralewayDirectory() { return FontRegistry::defaultFontDirectory() / "raleway"; }

inline bool ralewayInstalled() {
  std::error_code ec;
  return std::filesystem::exists(ralewayDirectory() / "Raleway-Bold.ttf", ec);
}

// The registry with the Raleway directory and the system icon font, made once per process
// (Qt's font database is process-wide anyway).
inline std::shared_ptr<const FontRegistry> testFontRegistry() {
  ensureGuiApplication();
  static const std::shared_ptr<const FontRegistry> registry = [] {
    FontRegistryConfig config;
    config.fontPaths.push_back(ralewayDirectory());
    return std::make_shared<const FontRegistry>(config);
  }();
  return registry;
}

}  // namespace korvel::toolkit::ui::text_testing

// Skips a test whose font is missing in a developer's checkout (scripts/setup-fonts installs
// them); under CI=true a missing font is a failure.
#define KORVEL_REQUIRE_FONT(available, what)                                      \
  do {                                                                            \
    if (!(available)) {                                                           \
      if (::korvel::testing::runningUnderCi()) {                                  \
        FAIL() << "font missing under CI: " << (what) << " (run scripts/setup-fonts)"; \
      } else {                                                                    \
        GTEST_SKIP() << "font missing: " << (what) << " (run scripts/setup-fonts)"; \
      }                                                                           \
    }                                                                             \
  } while (0)

#define KORVEL_REQUIRE_RALEWAY()                                                   \
  KORVEL_REQUIRE_FONT(::korvel::toolkit::ui::text_testing::ralewayInstalled(),     \
                      "Raleway in " + ::korvel::toolkit::ui::text_testing::ralewayDirectory().string())
