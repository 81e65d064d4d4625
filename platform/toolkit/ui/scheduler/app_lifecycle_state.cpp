#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::toolkit::ui {

const char* toString(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      return "resumed";
    case AppLifecycleState::inactive:
      return "inactive";
    case AppLifecycleState::hidden:
      return "hidden";
    case AppLifecycleState::paused:
      return "paused";
    case AppLifecycleState::detached:
      return "detached";
  }
  return "unknown";
}

}  // namespace korvel::toolkit::ui
