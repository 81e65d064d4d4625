#pragma once

// The colours of the assistant's message bubbles and action cards (the panel's dark surface).

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app::zel_card_look {

inline constexpr toolkit::ui::Color cardSurface{0xFF1B2636};
inline constexpr toolkit::ui::Color cardBorder{0xFF2E3D52};
inline constexpr toolkit::ui::Color userBubble{0xFF2F5DA8};
inline constexpr toolkit::ui::Color assistantBubble{0xFF243246};
inline constexpr toolkit::ui::Color text{0xFFE6ECF5};
inline constexpr toolkit::ui::Color secondaryText{0xFFA9B6C8};
inline constexpr toolkit::ui::Color alert{0xFFFF8A80};
inline constexpr toolkit::ui::Color warning{0xFFFFC870};

}  // namespace korvel::app::zel_card_look
