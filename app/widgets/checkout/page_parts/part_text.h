#pragma once

// The text style the checkout's screen parts share: the app's font in a colour, size and
// weight, with a line height (a multiple of the size) where a part sets one.
//
//   Text::create({.data = label, .style = partText(KorvelPalette::white, 14, FontWeight::w600)});

#include <optional>
#include <string>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app {

inline toolkit::ui::TextStyle partText(toolkit::ui::Color color, double size,
                                        toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                        std::optional<double> height = std::nullopt) {
  return toolkit::ui::TextStyle{.color = color,
                                .fontFamily = std::string(KorvelPalette::kFontFamily),
                                .fontSize = size,
                                .fontWeight = weight,
                                .height = height};
}

}  // namespace korvel::app
