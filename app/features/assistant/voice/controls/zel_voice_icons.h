#pragma once

// The icon font's glyphs of the voice controls and the trigger.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::zel_voice_icons {

inline const toolkit::ui::IconData mic{0xe029};
inline const toolkit::ui::IconData stop{0xe047};
inline const toolkit::ui::IconData speaker{0xe050};
inline const toolkit::ui::IconData pause{0xe034};
inline const toolkit::ui::IconData play{0xe037};
inline const toolkit::ui::IconData equaliser{0xe1b8};
inline const toolkit::ui::IconData chevronUp{0xe5ce};
inline const toolkit::ui::IconData sparkle{0xe65f};

}  // namespace korvel::app::zel_voice_icons
