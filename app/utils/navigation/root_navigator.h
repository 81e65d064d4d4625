#pragma once

// The app's root navigator key: the navigator the app's frame builds, on which deep links,
// notifications and flows of every layer push their pages.
//
//   Navigator::create({.key = rootNavigatorKey(), ...});
//   NavigatorState* navigator = rootNavigatorKey()->currentState<NavigatorState>();

#include "platform/toolkit/ui/widgets/framework/global_key.h"

namespace korvel::app {

// The application's root navigator key (one for the process).
const toolkit::ui::GlobalKeyRef& rootNavigatorKey();

}  // namespace korvel::app
