#pragma once

// What every back end does the same way with a binding: hand it key events and step its
// lifecycle.

#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::toolkit::ui {

class WidgetsBinding;

// Hands a key event to the binding's focus system (its FocusManager service, made on
// first use, which runs the hardware keyboard's handlers first); false when nobody
// handled it.
bool dispatchKeyEvent(WidgetsBinding& binding, const KeyEvent& event);

// Moves the binding's lifecycle to `state` through every state on the way.
void stepLifecycleTo(WidgetsBinding& binding, AppLifecycleState state);

}  // namespace korvel::toolkit::ui
