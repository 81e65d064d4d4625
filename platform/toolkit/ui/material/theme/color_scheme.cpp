#include "platform/toolkit/ui/material/theme/color_scheme.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/material/theme/tonal_palette.h"

namespace korvel::toolkit::ui {

ColorScheme ColorScheme::fromSeed(Color seed, Brightness brightness) {
  const HslColor hsl = HslColor::fromColor(seed);
  const TonalPalette primary(hsl.hue, std::max(hsl.saturation, 0.45));
  const TonalPalette secondary(hsl.hue, std::max(hsl.saturation, 0.45) / 3);
  const TonalPalette tertiary(std::fmod(hsl.hue + 60, 360), std::max(hsl.saturation, 0.45) * 0.7);
  const TonalPalette neutral(hsl.hue, 0.06);
  const TonalPalette neutralVariant(hsl.hue, 0.12);
  const TonalPalette error(4, 0.72);

  const bool light = brightness == Brightness::light;
  // The tones of every role: accent, on-accent, container, on-container.
  const double accent = light ? 40 : 80, onAccent = light ? 100 : 20;
  const double container = light ? 90 : 30, onContainer = light ? 10 : 90;

  ColorScheme s;
  s.brightness = brightness;
  s.primary = primary.tone(accent);
  s.onPrimary = primary.tone(onAccent);
  s.primaryContainer = primary.tone(container);
  s.onPrimaryContainer = primary.tone(onContainer);
  s.secondary = secondary.tone(accent);
  s.onSecondary = secondary.tone(onAccent);
  s.secondaryContainer = secondary.tone(container);
  s.onSecondaryContainer = secondary.tone(onContainer);
  s.tertiary = tertiary.tone(accent);
  s.onTertiary = tertiary.tone(onAccent);
  s.tertiaryContainer = tertiary.tone(container);
  s.onTertiaryContainer = tertiary.tone(onContainer);
  s.error = error.tone(accent);
  s.onError = error.tone(onAccent);
  s.errorContainer = error.tone(container);
  s.onErrorContainer = error.tone(onContainer);
  s.background = neutral.tone(light ? 98 : 6);
  s.onBackground = neutral.tone(light ? 10 : 90);
  s.surface = s.background;
  s.onSurface = s.onBackground;
  s.surfaceVariant = neutralVariant.tone(light ? 90 : 30);
  s.onSurfaceVariant = neutralVariant.tone(light ? 30 : 80);
  s.surfaceContainerLow = neutral.tone(light ? 96 : 10);
  s.surfaceContainer = neutral.tone(light ? 94 : 12);
  s.surfaceContainerHigh = neutral.tone(light ? 92 : 17);
  s.outline = neutralVariant.tone(light ? 50 : 60);
  s.outlineVariant = neutralVariant.tone(light ? 80 : 30);
  s.shadow = Color(0xFF000000);
  s.scrim = Color(0xFF000000);
  s.inverseSurface = neutral.tone(light ? 20 : 90);
  s.onInverseSurface = neutral.tone(light ? 95 : 20);
  s.inversePrimary = primary.tone(light ? 80 : 40);
  return s;
}

}  // namespace korvel::toolkit::ui
