#pragma once

// The colours of service states, the same on every page that shows them.

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app::ServiceStatusColors {

// Active, paid, renewed or extended.
inline constexpr toolkit::ui::Color active{0xFF78D6A2};
// Suspended or about to be deleted.
inline constexpr toolkit::ui::Color suspended{0xFFFFB86B};
inline constexpr toolkit::ui::Color cancelled{0xFF8C9BB5};
// Pending, past due and other events.
inline constexpr toolkit::ui::Color pending{0xFF8FA9FF};
// A state the app does not know.
inline constexpr toolkit::ui::Color unknown{0xFF789BDD};

}  // namespace korvel::app::ServiceStatusColors
