#pragma once

// The splash artwork the start-up gate shows while it waits, and behind its recovery
// screen: the app's shared splash screen.

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr splashArtwork();

}  // namespace korvel::app
