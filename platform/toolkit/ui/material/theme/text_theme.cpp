#include "platform/toolkit/ui/material/theme/text_theme.h"

namespace korvel::toolkit::ui {

namespace {

TextStyle style(const std::string& family, Color color, double size, double lineHeight, FontWeight weight,
                double letterSpacing) {
  return TextStyle{.color = color, .fontFamily = family, .fontSize = size, .fontWeight = weight,
                   .letterSpacing = letterSpacing, .height = lineHeight / size};
}

}  // namespace

TextTheme TextTheme::standard(const std::string& f, Color c) {
  return TextTheme{
      .displayLarge = style(f, c, 57, 64, FontWeight::w400, -0.25),
      .displayMedium = style(f, c, 45, 52, FontWeight::w400, 0),
      .displaySmall = style(f, c, 36, 44, FontWeight::w400, 0),
      .headlineLarge = style(f, c, 32, 40, FontWeight::w400, 0),
      .headlineMedium = style(f, c, 28, 36, FontWeight::w400, 0),
      .headlineSmall = style(f, c, 24, 32, FontWeight::w400, 0),
      .titleLarge = style(f, c, 22, 28, FontWeight::w400, 0),
      .titleMedium = style(f, c, 16, 24, FontWeight::w500, 0.15),
      .titleSmall = style(f, c, 14, 20, FontWeight::w500, 0.1),
      .bodyLarge = style(f, c, 16, 24, FontWeight::w400, 0.5),
      .bodyMedium = style(f, c, 14, 20, FontWeight::w400, 0.25),
      .bodySmall = style(f, c, 12, 16, FontWeight::w400, 0.4),
      .labelLarge = style(f, c, 14, 20, FontWeight::w500, 0.1),
      .labelMedium = style(f, c, 12, 16, FontWeight::w500, 0.5),
      .labelSmall = style(f, c, 11, 16, FontWeight::w500, 0.5),
  };
}

TextTheme TextTheme::withColor(Color c) const {
  TextTheme t = *this;
  for (TextStyle* s : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
                       &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
                       &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall}) {
    s->color = c;
  }
  return t;
}

}  // namespace korvel::toolkit::ui
