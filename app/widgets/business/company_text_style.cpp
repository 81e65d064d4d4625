/*
 * Gives the company widgets one shared text style. Line height is a multiple of the size, so size
 * 17 gives lines of 22.1.
 */
#include "app/widgets/business/company_text_style.h"

#include <string>

#include "app/widgets/korvel_palette.h"

namespace korvel::app {

toolkit::ui::TextStyle companyText(double size, toolkit::ui::FontWeight weight, toolkit::ui::Color color) {
  return toolkit::ui::TextStyle{.color = color,
                                .fontFamily = std::string(KorvelPalette::kFontFamily),
                                .fontSize = size,
                                .fontWeight = weight,
                                .height = 1.3};
}

}  // namespace korvel::app
