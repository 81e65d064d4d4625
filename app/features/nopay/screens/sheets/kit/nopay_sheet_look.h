#pragma once

// The look the test drive's sheets and dialogs share: their dark surface, the accents a
// header tints its tile with, the muted blue of body texts, and the one text face.
//
//   ui::Text::create({.data = text, .style = nopaySheetFace(15, NopaySheetLook::mutedBlue)})

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app {

namespace NopaySheetLook {
inline constexpr toolkit::ui::Color surface{0xFF111A2E};
inline constexpr toolkit::ui::Color border{0xFF24324F};
inline constexpr toolkit::ui::Color mutedBlue{0xFF8FA6D6};
inline constexpr toolkit::ui::Color blue = KorvelPalette::accent;
inline constexpr toolkit::ui::Color orange{0xFFFF9F43};
inline constexpr toolkit::ui::Color green{0xFF3DDC84};
inline constexpr toolkit::ui::Color white = KorvelPalette::white;
}  // namespace NopaySheetLook

inline toolkit::ui::TextStyle nopaySheetFace(double size, toolkit::ui::Color color,
                                             toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w500) {
  return toolkit::ui::TextStyle{
      .color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace korvel::app
