/*
 * Turns a size and a set of options into a text style in the app's font family.
 */
#include "app/features/autofix/page/look/autofix_page_style.h"

#include "app/widgets/korvel_palette.h"

namespace korvel::app::autofix_page {

toolkit::ui::TextStyle t(double size, TextOptions options) {
  // An unset letter spacing or weight is passed on unset; t(14) gives white text at line height
  // 1.35.
  return toolkit::ui::TextStyle{.color = options.color,
                                .fontFamily = KorvelPalette::kFontFamily,
                                .fontSize = size,
                                .fontWeight = options.weight,
                                .letterSpacing = options.letterSpacing,
                                .height = options.height};
}

}  // namespace korvel::app::autofix_page
