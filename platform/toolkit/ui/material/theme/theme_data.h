#pragma once

// ThemeData: the look every control reads (Theme::of(context)): colour scheme, type scale,
// brightness and font family ("Raleway" unless told).
//
//   ThemeData dark = ThemeData::fromSeed(Color(0xFF3DDC84), Brightness::dark);
//   ThemeData custom = ThemeData::fromScheme(scheme, "Raleway");

#include <string>

#include "platform/toolkit/ui/material/theme/color_scheme.h"
#include "platform/toolkit/ui/material/theme/text_theme.h"

namespace korvel::toolkit::ui {

inline constexpr const char* kDefaultThemeFontFamily = "Raleway";

struct ThemeData {
  Brightness brightness = Brightness::light;
  ColorScheme colorScheme;
  TextTheme textTheme;
  std::string fontFamily = kDefaultThemeFontFamily;
  Color scaffoldBackgroundColor;
  Color dividerColor;

  static ThemeData fromScheme(const ColorScheme& scheme, const std::string& fontFamily = kDefaultThemeFontFamily);
  static ThemeData fromSeed(Color seed, Brightness brightness = Brightness::light,
                            const std::string& fontFamily = kDefaultThemeFontFamily);
  // The themes of the default seed (a deep purple), for trees with no Theme above.
  static const ThemeData& fallback();

  bool operator==(const ThemeData&) const = default;
};

}  // namespace korvel::toolkit::ui
