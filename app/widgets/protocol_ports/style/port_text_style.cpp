/*
 * Fills one text style from the arguments plus two values callers cannot set here, the line height
 * and the palette's font family, which is turned into a std::string.
 */
#include "app/widgets/protocol_ports/style/port_text_style.h"

#include <string>

#include "app/widgets/korvel_palette.h"

namespace korvel::app {

toolkit::ui::TextStyle portTextStyle(double fontSize, toolkit::ui::FontWeight weight, toolkit::ui::Color color) {
  return toolkit::ui::TextStyle{.color = color,
                                .fontFamily = std::string(KorvelPalette::kFontFamily),
                                .fontSize = fontSize,
                                .fontWeight = weight,
                                .height = 1.35};
}

}  // namespace korvel::app
