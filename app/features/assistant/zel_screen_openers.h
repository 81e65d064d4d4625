#pragma once

// The screens the assistant opens by their screen names (its "open a screen" actions): the
// page is pushed on the app's root navigator (zelNavigatorKey) as a route named with the
// screen name, so that the assistant's route observer recognises it; the push is not waited
// for. A name this device has no page for opens nothing.
//
//   if (!openZelScreen("split_tunneling")) reportUnsupported();
//   openZelScreen(navigator, "split_tunneling");   // on a navigator of one's own

#include <string_view>

#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

// The page of a screen name; null for a name that opens no page here.
toolkit::ui::WidgetPtr zelScreenPage(std::string_view screen);

// True when the page was pushed; false for an unknown name and, for the first form, while
// the root navigator is not mounted.
bool openZelScreen(std::string_view screen);
bool openZelScreen(toolkit::ui::NavigatorState& navigator, std::string_view screen);

}  // namespace korvel::app
