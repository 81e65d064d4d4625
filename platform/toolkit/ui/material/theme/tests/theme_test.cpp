#include <gtest/gtest.h>

#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/theme/color_scheme.h"
#include "platform/toolkit/ui/material/tests/material_test_support.h"
#include "platform/toolkit/ui/material/theme/tonal_palette.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"

namespace korvel::toolkit::ui {
namespace {

using material_testing::makeTester;

// Seeds of every kind: saturated, pale, grey, and the yellow whose HSL lightness lies.
const Color kSeeds[] = {Color(0xFF3DDC84), Color(0xFFFFEB3B), Color(0xFF2196F3), Color(0xFF808080),
                        Color(0xFFF44336), Color(0xFF6750A4), Color(0xFFFFFFFF), Color(0xFF000000)};

TEST(ColorSchemeTest, SeededLightAndDarkDifferAndTheirOnColoursAreReadable) {
  for (Color seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      const ColorScheme s = ColorScheme::fromSeed(seed, b);
      EXPECT_EQ(s.brightness, b);
      EXPECT_GE(contrastRatio(s.primary, s.onPrimary), 4.5);
      EXPECT_GE(contrastRatio(s.secondary, s.onSecondary), 4.5);
      EXPECT_GE(contrastRatio(s.error, s.onError), 4.5);
      EXPECT_GE(contrastRatio(s.surface, s.onSurface), 4.5);
      EXPECT_GE(contrastRatio(s.primaryContainer, s.onPrimaryContainer), 4.5);
      EXPECT_GE(contrastRatio(s.surfaceVariant, s.onSurfaceVariant), 4.5);
    }
    const ColorScheme light = ColorScheme::fromSeed(seed), dark = ColorScheme::fromSeed(seed, Brightness::dark);
    EXPECT_NE(light.primary, dark.primary);
    EXPECT_GT(light.surface.computeLuminance(), 0.8);
    EXPECT_LT(dark.surface.computeLuminance(), 0.02);
    // Dark accents are light and light accents dark.
    EXPECT_GT(dark.primary.computeLuminance(), light.primary.computeLuminance());
  }
}

TEST(ColorSchemeTest, PrimaryKeepsTheSeedsHue) {
  const HslColor seed = HslColor::fromColor(Color(0xFF2196F3));
  const HslColor primary = HslColor::fromColor(ColorScheme::fromSeed(Color(0xFF2196F3)).primary);
  EXPECT_NEAR(primary.hue, seed.hue, 3.0);
}

TEST(TonalPaletteTest, ToneIsTheLightnessOfTheResult) {
  const TonalPalette palette = TonalPalette::fromColor(Color(0xFFFFEB3B));
  for (double tone : {10.0, 40.0, 50.0, 80.0, 95.0}) {
    EXPECT_NEAR(lstarFromLuminance(palette.tone(tone).computeLuminance()), tone, 1.0) << tone;
  }
  EXPECT_EQ(palette.tone(0), Color(0xFF000000));
  EXPECT_EQ(palette.tone(100), Color(0xFFFFFFFF));
  EXPECT_NEAR(contrastRatio(Color(0xFF000000), Color(0xFFFFFFFF)), 21.0, 1e-9);
}

TEST(ColorsTest, StandardRedsHaveTheirUsualValues) {
  EXPECT_EQ(Colors::red, Color(0xFFF44336));
  EXPECT_EQ(Colors::redAccent, Color(0xFFFF5252));
}

TEST(ThemeTest, OfReadsTheNearestThemeAndFallsBackWithoutOne) {
  auto tester = makeTester();
  const ThemeData dark = ThemeData::fromSeed(Color(0xFF3DDC84), Brightness::dark);
  std::optional<ThemeData> seen;
  auto probe = Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    seen = Theme::of(c);
    return ColoredBox::create({});
  }});
  tester->pumpWidget(Theme::create({.data = dark, .child = probe}));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->colorScheme, dark.colorScheme);
  EXPECT_EQ(seen->fontFamily, "Raleway");
  EXPECT_EQ(seen->textTheme.bodyMedium.color, dark.colorScheme.onSurface);

  // A new theme rebuilds the dependants.
  const ThemeData light = ThemeData::fromSeed(Color(0xFF3DDC84));
  tester->pumpWidget(Theme::create({.data = light, .child = probe}));
  EXPECT_EQ(seen->brightness, Brightness::light);

  tester->pumpWidget(probe);
  EXPECT_EQ(*seen, ThemeData::fallback());
}

}  // namespace
}  // namespace korvel::toolkit::ui
