#include "platform/toolkit/ui/material/theme/theme_data.h"

namespace korvel::toolkit::ui {

ThemeData ThemeData::fromScheme(const ColorScheme& scheme, const std::string& fontFamily) {
  ThemeData t;
  t.brightness = scheme.brightness;
  t.colorScheme = scheme;
  t.textTheme = TextTheme::standard(fontFamily, scheme.onSurface);
  t.fontFamily = fontFamily;
  t.scaffoldBackgroundColor = scheme.background;
  t.dividerColor = scheme.outlineVariant;
  return t;
}

ThemeData ThemeData::fromSeed(Color seed, Brightness brightness, const std::string& fontFamily) {
  return fromScheme(ColorScheme::fromSeed(seed, brightness), fontFamily);
}

const ThemeData& ThemeData::fallback() {
  static const ThemeData theme = fromSeed(Color(0xFF6750A4));
  return theme;
}

}  // namespace korvel::toolkit::ui
