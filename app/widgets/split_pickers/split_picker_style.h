#pragma once

// The look shared by the split destination field and the pickers: colours of the kinds of
// choice and the text faces.

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app::split_pickers {

// A choice with a warning, and a field still to be chosen.
inline constexpr toolkit::ui::Color kAmber{0xFFFFB74D};
// The sign of a choice without a service.
inline constexpr toolkit::ui::Color kTeal{0xFF26C6B0};
// The block choice.
inline constexpr toolkit::ui::Color kRed = KorvelPalette::danger;
inline constexpr toolkit::ui::Color kDarkRed{0xFF4A1518};

inline toolkit::ui::TextStyle face(double size, toolkit::ui::Color color,
                                   toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w500) {
  return toolkit::ui::TextStyle{
      .color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace korvel::app::split_pickers
