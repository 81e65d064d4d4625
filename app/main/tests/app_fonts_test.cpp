// The app's fonts from the program's asset folder: the typeface, the icon font and the
// colour emoji fallback, and the log lines that tell what fell back.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/main/app_fonts.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

constexpr ui::Color kBackground(0xFF0A1220);

#ifdef KORVEL_PROGRAM_ASSETS_DIR
const std::filesystem::path kProgramAssets = KORVEL_PROGRAM_ASSETS_DIR;
#endif

std::filesystem::path emptyFolder() {
  const auto folder = std::filesystem::temp_directory_path() / "korvel-no-fonts";
  std::filesystem::create_directories(folder);
  return folder;
}

// Whether an emoji font is installed at all (scripts/setup installs one).
bool haveEmojiFont() {
  return std::any_of(emojiFamilies().begin(), emojiFamilies().end(), [](const std::string& family) {
    return ui::FontRegistry(ui::FontRegistryConfig{.iconFontPath = emptyFolder() / "none.ttf"}).hasFamily(family);
  });
}

TEST(AppFonts, AMissingFontFolderIsLoggedAsAFallback) {
  ui::text_testing::ensureGuiApplication();
  log::ScopedLogCapture logs;
  const auto registry = loadAppFonts(emptyFolder());
  EXPECT_EQ(ui::FontRegistry::current(), registry);
  EXPECT_TRUE(registry->iconFamily().empty());
  EXPECT_TRUE(logs.containsFragment(std::string(kFontFallbackLine) + "\"Raleway\" is not among"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(logs.containsFragment(std::string(kFontFallbackLine) + "no icon font"));
}

TEST(AppFonts, EmojiComeAfterTheTextFamiliesAndBeforeTheLastResort) {
  const auto fallbacks = appFontConfig(emptyFolder()).fallbackFamilies;
  const auto emoji = std::find(fallbacks.begin(), fallbacks.end(), emojiFamilies().front());
  ASSERT_NE(emoji, fallbacks.end());
  EXPECT_LT(std::find(fallbacks.begin(), fallbacks.end(), "Noto Sans Arabic"), emoji);
  EXPECT_GT(std::find(fallbacks.begin(), fallbacks.end(), "DejaVu Sans"), emoji);
}

#ifdef KORVEL_PROGRAM_ASSETS_DIR
// An emoji in a Raleway style draws in colour (the emoji font), not as the box of a
// missing glyph in the text's own white.
TEST(AppFonts, AnEmojiDrawsInColourThroughTheFallback) {
  ui::text_testing::ensureGuiApplication();
  KORVEL_REQUIRE_FONT(haveEmojiFont(), "a colour emoji font (run scripts/setup)");
  log::ScopedLogCapture logs;
  const auto registry = loadAppFonts(kProgramAssets);
  EXPECT_FALSE(logs.containsFragment(kFontFallbackLine)) << ::testing::PrintToString(logs.formatted());

  QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(kBackground.toQColor());
  ui::TextPainter painter(ui::TextSpan{.text = "OK \U0001F600",
                                       .style = ui::TextStyle{.color = ui::Color(0xFFFFFFFF),
                                                              .fontFamily = std::string("Raleway"),
                                                              .fontSize = 32}});
  painter.setFontRegistry(registry);
  painter.layout(0, 160);
  {
    ui::Canvas canvas(image);
    painter.paint(canvas, ui::Offset(4, 4));
    canvas.finish();
  }
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      // Far from both the dark background's blue-grey and the white of the letters.
      if (spread > 90 && c.red() > 120) ++coloured;
    }
  }
  EXPECT_GT(coloured, 20) << "the emoji was not drawn by a colour emoji font";
}
#endif

}  // namespace
}  // namespace korvel::app
