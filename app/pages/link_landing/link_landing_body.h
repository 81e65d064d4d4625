#pragma once

// The plain body of a screen a link opens while its feature's flow is not there yet: the
// screen's title (a text key) and, under it, what it was opened for, below the app's bar with
// its back button.

#include <string>

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr linkLandingBody(toolkit::ui::BuildContext& context, const char* titleKey,
                                       const std::string& detail);

}  // namespace korvel::app
