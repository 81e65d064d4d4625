#include "platform/toolkit/ui/backend/view_input.h"

#include "platform/toolkit/ui/services/window_lifecycle.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

bool dispatchKeyEvent(WidgetsBinding& binding, const KeyEvent& event) {
  return binding.service<FocusManager>().handleKeyEvent(event);
}

void stepLifecycleTo(WidgetsBinding& binding, AppLifecycleState state) {
  for (AppLifecycleState step : lifecycleSteps(binding.lifecycleState(), state)) {
    binding.handleAppLifecycleStateChanged(step);
  }
}

}  // namespace korvel::toolkit::ui
