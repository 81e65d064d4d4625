#pragma once

// ColorScheme: the roles of a theme's colours (primary, its container, surfaces, error
// and the colour to draw on each), for light or dark.
//
//   ColorScheme light = ColorScheme::fromSeed(Color(0xFF3DDC84));
//   ColorScheme dark = ColorScheme::fromSeed(Color(0xFF3DDC84), Brightness::dark);
//   Color fill = scheme.primary, label = scheme.onPrimary;
//
// fromSeed derives five tonal palettes (tonal_palette.h) from the seed's hue and
// saturation: primary (the seed's hue, at least 0.45 saturated so a grey seed still gives
// a colourful accent), secondary (same hue, a third of the saturation), tertiary (hue
// turned 60 degrees), neutral (same hue, 6 %) and neutral variant (same hue, 12 %), and
// error from a fixed red. Light schemes take accents at tone 40 with on-colours at 100 and
// containers at 90 / 10; dark ones accents at 80 with on-colours at 20 and containers at
// 30 / 90; surfaces are neutral 98 (light) or 6 (dark), their text neutral 10 or 90.

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/ambient/brightness.h"

namespace korvel::toolkit::ui {

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary;
  Color onPrimary;
  Color primaryContainer;
  Color onPrimaryContainer;
  Color secondary;
  Color onSecondary;
  Color secondaryContainer;
  Color onSecondaryContainer;
  Color tertiary;
  Color onTertiary;
  Color tertiaryContainer;
  Color onTertiaryContainer;
  Color error;
  Color onError;
  Color errorContainer;
  Color onErrorContainer;
  Color background;
  Color onBackground;
  Color surface;
  Color onSurface;
  Color surfaceVariant;
  Color onSurfaceVariant;
  // Raised surfaces (cards, menus, dialogs), lowest to highest.
  Color surfaceContainerLow;
  Color surfaceContainer;
  Color surfaceContainerHigh;
  Color outline;
  Color outlineVariant;
  Color shadow;
  Color scrim;
  Color inverseSurface;
  Color onInverseSurface;
  Color inversePrimary;

  static ColorScheme fromSeed(Color seed, Brightness brightness = Brightness::light);

  bool operator==(const ColorScheme&) const = default;
};

}  // namespace korvel::toolkit::ui
