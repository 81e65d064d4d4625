#pragma once

// KorvelPalette: the colours and the font family the shared widgets share. Only the page base
// colour carries a meaning (every fallback paints it); the rest fix the app's look.

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app::KorvelPalette {

// The colour under the page background's image, and what every background fallback paints.
inline constexpr toolkit::ui::Color base{0xFF0A1220};
// The splash screen's colour under its gradient.
inline constexpr toolkit::ui::Color splash{0xFF0B1730};
inline constexpr toolkit::ui::Color white{0xFFFFFFFF};
// Secondary labels and thin outlines.
inline constexpr toolkit::ui::Color muted{0xFF8A97B3};
// Calls to action and selected outlines.
inline constexpr toolkit::ui::Color accent{0xFF3D7BFF};
// The face of the filled call-to-action button: a deeper accent, under which its white
// label reads at least 4.5:1 at rest, focused and pressed (the pressed and focused faces
// are lightened by the button itself).
inline constexpr toolkit::ui::Color accentFace{0xFF2557D6};
// The loading indicator's dots.
inline constexpr toolkit::ui::Color mutedBlue{0xFF6F8FD6};
// Filled fields and dark buttons.
inline constexpr toolkit::ui::Color darkSurface{0xFF141E33};
// Captions under the selected service.
inline constexpr toolkit::ui::Color caption{0xFFA9C4FF};
inline constexpr toolkit::ui::Color dimCaption{0xFF6C7A96};
inline constexpr toolkit::ui::Color warning{0xFFFF8A8A};
// Dangerous confirmations and the kill-switch banner.
inline constexpr toolkit::ui::Color danger{0xFFE53935};

inline constexpr const char* kFontFamily = "Raleway";

}  // namespace korvel::app::KorvelPalette
