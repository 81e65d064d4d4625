#pragma once

// The colours of the voice controls and the trigger.

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app::zel_voice_look {

inline constexpr toolkit::ui::Color accent{0xFF7FB2FF};
inline constexpr toolkit::ui::Color normal{0xFFE6ECF5};
inline constexpr toolkit::ui::Color dimmed{0x66E6ECF5};
inline constexpr toolkit::ui::Color listeningRed{0xFFE5484D};
inline constexpr toolkit::ui::Color blueGrey{0xFF546E8A};
inline constexpr toolkit::ui::Color white{0xFFFFFFFF};

}  // namespace korvel::app::zel_voice_look
