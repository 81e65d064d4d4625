#pragma once

// The entrance of a notice's or an outcome's icon: it grows from `from` of its size to its
// full size over 420 ms with a slight overshoot, once, when first shown; later rebuilds
// leave it at full size.
//
//   scaleIn(0.6, ui::Icon::create({.icon = icons::error, .size = 26, .color = kWarning}))

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::autofix_page {

inline constexpr int kScaleInMs = 420;

toolkit::ui::WidgetPtr scaleIn(double from, toolkit::ui::WidgetPtr child);

}  // namespace korvel::app::autofix_page
