/*
 * Gives the kit's controls one set of named constants and one text-style builder, so a change of
 * colour or font here reaches all that use them. It holds no state, and everything in it is
 * inline, so many source files can include it.
 */
#pragma once

// The colours, icons and text styles the flow B/C kit's controls share.

#include <optional>
#include <string>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app::nopay_kit {

// Colours are written alpha first: 0xFF is opaque. Controls derive their tints from these with
// withOpacity.
inline constexpr toolkit::ui::Color kGood{0xFF34C77B};
inline constexpr toolkit::ui::Color kFailure{0xFFFF5C5C};
inline constexpr toolkit::ui::Color kMuted = KorvelPalette::muted;
inline constexpr toolkit::ui::Color kAccent = KorvelPalette::accent;
inline constexpr toolkit::ui::Color kText = KorvelPalette::white;
// The faint ground under chips and unselected cards.
inline constexpr toolkit::ui::Color kFaint{0x14FFFFFF};
// White at alpha 0x1F, 31 of 255 or about 12 percent, a little stronger than the 0x14 (8 percent)
// of kFaint, so the edge shows against the ground.
inline constexpr toolkit::ui::Color kCardBorder{0x1FFFFFFF};

inline const toolkit::ui::IconData kCheck{0xe5ca};
inline const toolkit::ui::IconData kCross{0xe5cd};
inline const toolkit::ui::IconData kQuestion{0xeb8b};
inline const toolkit::ui::IconData kArrow{0xe5c8};

// Height is a multiple of the size: 13 with 1.3 gives lines of 16.9. Left out, it stays unset in
// the style.
inline toolkit::ui::TextStyle kitText(double size, toolkit::ui::Color color,
                                      toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                      std::optional<double> height = std::nullopt) {
  return toolkit::ui::TextStyle{.color = color,
                                .fontFamily = std::string(KorvelPalette::kFontFamily),
                                .fontSize = size,
                                .fontWeight = weight,
                                .height = height};
}

}  // namespace korvel::app::nopay_kit
