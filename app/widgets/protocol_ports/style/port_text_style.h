#pragma once

// The one text style of every port screen: the app's font, line height 1.35, white and
// weight 400 unless told otherwise.
//
//   ui::Text::create({.data = title, .style = portTextStyle(15, ui::FontWeight::w600)})

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

toolkit::ui::TextStyle portTextStyle(double fontSize, toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                     toolkit::ui::Color color = toolkit::ui::Color{0xFFFFFFFF});

}  // namespace korvel::app
