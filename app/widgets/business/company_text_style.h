#pragma once

// The company screens' text: the app's font, the given size, weight and colour, lines a
// third taller than the font.
//
//   ui::Text::create({.data = name, .style = companyText(17, ui::FontWeight::w700, KorvelPalette::white)})

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app {

toolkit::ui::TextStyle companyText(double size, toolkit::ui::FontWeight weight, toolkit::ui::Color color);

}  // namespace korvel::app
