#pragma once

// TextTheme: the type scale (display, headline, title, body and label in three sizes).
//
//   const TextTheme& t = Theme::of(context).textTheme;
//   Text::create({.data = title, .style = t.titleLarge});
//
// standard(family, color) is the scale in one family and colour; withColor recolours
// every style (a dark theme's text).

#include <string>

#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::toolkit::ui {

struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  static TextTheme standard(const std::string& fontFamily, Color color);
  TextTheme withColor(Color color) const;

  bool operator==(const TextTheme&) const = default;
};

}  // namespace korvel::toolkit::ui
