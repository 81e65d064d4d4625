#pragma once

// Screenshots of what users see: a screen drawn the way the program draws it, through the
// app's theme, its fonts (Raleway and the icon font from the program's asset folder), its
// artwork and the shipped translation files, in one of the looks every screen is taken in
// (English and Arabic, at device pixel ratio 1 and 2).
//
//   KORVEL_REQUIRE_PROGRAM_FONTS();
//   for (const ScreenLook& look : screenLooks()) {
//     AppScreen screen(look);
//     screen.show(MyPage::create({}));          // under the theme, the texts, a navigator
//     screen.tester().pumpAndSettle();
//     screen.waitForImages();                   // the artwork decodes on worker threads
//     screen.screenshot("my_page");             // test_output/screens/my_page_ar_2x.png
//     screen.expectCleanAssets();               // nothing fell back, nothing missing
//   }
//
// The test target needs KORVEL_PROGRAM_ASSETS_DIR (the program's asset folder, laid out at
// build); app/CMakeLists.txt gives it to the targets that take screenshots. Without it, or
// without Raleway there, KORVEL_REQUIRE_PROGRAM_FONTS skips the test (fails under CI).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main/app_fonts.h"
#include "app/main/app_images.h"
#include "app/main/root/app_route_table.h"
#include "app/main/theme/app_theme.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translation_loader.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"


namespace korvel::app::screen_testing {

// One way of showing a screen: its language and the device's pixel ratio.
struct ScreenLook {
  std::string language;
  double devicePixelRatio = 1;
  // "en_1x", "ar_2x": the end of the screenshot's name.
  std::string name() const { return language + "_" + std::to_string(static_cast<int>(devicePixelRatio)) + "x"; }
};

// Every screen is looked at left to right and right to left, on a plain and a dense display.
inline const std::vector<ScreenLook>& screenLooks() {
  static const std::vector<ScreenLook> looks = {{"en", 1}, {"en", 2}, {"ar", 1}, {"ar", 2}};
  return looks;
}

// Empty where the build lays out no program folder (the runner is not built): the
// screenshot tests then skip, as they do without the typeface.
inline std::filesystem::path programAssets() {
#ifdef KORVEL_PROGRAM_ASSETS_DIR
  return KORVEL_PROGRAM_ASSETS_DIR;
#else
  return {};
#endif
}

// Whether the build laid Raleway into the program's asset folder (scripts/setup-fonts).
inline bool programFontsPresent() {
  return !programAssets().empty() && std::filesystem::exists(programAssets() / kAppFontFolder / "Raleway-Regular.ttf");
}

// First thing in a screenshot test: skips without the typeface (fails under CI).
#define KORVEL_REQUIRE_PROGRAM_FONTS()                                                \
  KORVEL_REQUIRE_FONT(::korvel::app::screen_testing::programFontsPresent(),             \
                      "Raleway in the program's asset folder (run scripts/setup-fonts, then build)")

// Where screenshots go: test_output/screens beside the test binary, in the build folder.
inline std::filesystem::path screenshotFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / "test_output" / "screens";
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// The shipped texts of `language` with English behind them, as the program loads them.
// Keys missing from both are collected in `missing` when given.
inline std::shared_ptr<const toolkit::l10n::Localizations> shippedTexts(
    const std::string& language, std::shared_ptr<std::set<std::string>> missing = nullptr) {
  namespace l10n = toolkit::l10n;
  const std::filesystem::path folder = programAssets() / "translations";
  const l10n::Locale locale(language);
  const l10n::Locale english("en");
  l10n::MissingKeyHook hook;
  if (missing) {
    hook = [missing](const l10n::MissingKey& m) {
      if (!m.fromFallback) missing->insert(m.key);
    };
  }
  const l10n::AssetTranslationLoader files(folder);
  return std::make_shared<const l10n::Localizations>(locale, files.loadNow(locale), english, files.loadNow(english),
                                                     std::move(hook));
}

// A widget tester set up as the program is, in one look, with the app's named destinations
// defined (a screen opens its neighbours by name, as in the app). Lives for one test.
class AppScreen {
 public:
  explicit AppScreen(const ScreenLook& look, toolkit::ui::Size size = {400, 720})
      : _look(look), _fonts(loadFontsOnce()),
        _tester(toolkit::ui::WidgetTesterOptions{.size = size, .devicePixelRatio = look.devicePixelRatio,
                                                 .background = baseColour(),
                                                 .fonts = _fonts}),
        _scope(_tester.executor()),
        _missingKeys(std::make_shared<std::set<std::string>>()),
        _texts(shippedTexts(look.language, _missingKeys)) {
    installAppImages(_tester.binding(), programAssets());
    defineAppRoutes();
  }

  toolkit::ui::WidgetTester& tester() { return _tester; }
  const ScreenLook& look() const { return _look; }
  const std::shared_ptr<const toolkit::l10n::Localizations>& texts() const { return _texts; }
  log::ScopedLogCapture& logs() { return _logs; }

  // `screen` as the app shows it: under the shipped texts (and their direction), the app's
  // theme, and a navigator whose home it is.
  void show(toolkit::ui::WidgetPtr screen) {
    using namespace toolkit::ui;
    showBare(Navigator::create({.routes = {{"/", [screen](BuildContext&) { return screen; }}}}));
  }
  // `root` under the shipped texts and the app's theme, without a navigator (a root that
  // brings its own).
  void showBare(toolkit::ui::WidgetPtr root) {
    using namespace toolkit::ui;
    _tester.pumpWidget(Localizations::create({.localizations = _texts, .child = withAppTheme(std::move(root))}));
  }

  // Waits (in real time) until the image workers have gone quiet, then draws a frame: the
  // artwork decoded off the UI thread is on screen. Virtual time stays.
  void waitForImages() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (_tester.executor().pumpIo(std::chrono::milliseconds(300)) && std::chrono::steady_clock::now() < until) {
    }
    _tester.pump();
  }

  // Writes the last frame as <name>_<look>.png and answers its path.
  std::filesystem::path screenshot(const std::string& name) {
    const auto path = screenshotFolder() / (name + "_" + _look.name() + ".png");
    EXPECT_TRUE(_tester.view().savePng(path)) << path;
    return path;
  }

  // Nothing the screens named was missing: no image, no font, no text key.
  void expectCleanAssets() {
    EXPECT_FALSE(_logs.containsFragment(kMissingAssetLine)) << ::testing::PrintToString(_logs.formatted());
    EXPECT_FALSE(_logs.containsFragment(kFontFallbackLine)) << ::testing::PrintToString(_logs.formatted());
    EXPECT_TRUE(_missingKeys->empty()) << "texts shown as their keys: " << ::testing::PrintToString(*_missingKeys);
  }

 private:
  static toolkit::ui::Color baseColour() { return appThemeData().scaffoldBackgroundColor; }

  // The program's fonts, loaded once per test binary (the registry is immutable).
  static std::shared_ptr<const toolkit::ui::FontRegistry> loadFontsOnce() {
    toolkit::ui::text_testing::ensureGuiApplication();
    static const std::shared_ptr<const toolkit::ui::FontRegistry> fonts = [] {
      log::ScopedLogCapture logs;
      auto registry = loadAppFonts(programAssets());
      EXPECT_FALSE(logs.containsFragment(kFontFallbackLine)) << ::testing::PrintToString(logs.formatted());
      return registry;
    }();
    return fonts;
  }

  ScreenLook _look;
  log::ScopedLogCapture _logs;
  std::shared_ptr<const toolkit::ui::FontRegistry> _fonts;
  toolkit::ui::WidgetTester _tester;
  toolkit::async::Executor::Scope _scope;
  std::shared_ptr<std::set<std::string>> _missingKeys;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;
};

}  // namespace korvel::app::screen_testing
