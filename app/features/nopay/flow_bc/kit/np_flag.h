#pragma once

// npFlag: a round country flag, size by size. A code of exactly two characters shows that
// country's flag from the app's flag set; any other code (empty, longer) shows a plain dark
// circle of the same size.
//
//   npFlag("DE", 28)    // the German flag, round
//   npFlag("", 28)      // a dark disc

#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr npFlag(const std::string& code, double size);

}  // namespace korvel::app
