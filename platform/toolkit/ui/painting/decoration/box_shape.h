#pragma once

namespace korvel::toolkit::ui {

// The outline of a decorated box: its rect (maybe rounded) or the largest centred circle.
enum class BoxShape { rectangle, circle };

}  // namespace korvel::toolkit::ui
