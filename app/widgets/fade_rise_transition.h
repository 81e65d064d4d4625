#pragma once

// The transition of a switched page body: the new child fades in while rising into place
// from `rise` of its height below (the old one fades out the same way back).
//
//   ui::AnimatedSwitcher::create({.duration = ..., .transitionBuilder = fadeRiseTransition(0.04), .child = body});

#include <functional>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

std::function<toolkit::ui::WidgetPtr(toolkit::ui::WidgetPtr child, double value)> fadeRiseTransition(double rise);

}  // namespace korvel::app
