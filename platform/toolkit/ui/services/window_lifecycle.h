#pragma once

// How a window's condition maps to the app's lifecycle state, and the steps between two
// states.
//
//   WindowCondition c{.exposed = true, .active = false};
//   lifecycleStateFor(c)                                   // inactive
//   lifecycleSteps(AppLifecycleState::resumed, AppLifecycleState::detached)
//       // {inactive, hidden, paused, detached}
//
// The mapping:
//   closed (the close was allowed, or the window is gone)  -> detached
//   minimised, or not shown (hidden to the tray)          -> hidden
//   shown and exposed, with input focus                   -> resumed
//   shown and exposed, without input focus                -> inactive
//   shown but not exposed (fully covered, off screen)      -> hidden
// States form a line resumed - inactive - hidden - paused - detached, and listeners see
// every state on the way: a window closing from the foreground reports inactive, hidden
// and paused before detached, so code that saves on "paused" runs before the view goes.

#include <vector>

#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::toolkit::ui {

struct WindowCondition {
  bool closed = false;
  bool visible = true;
  bool minimized = false;
  bool exposed = true;
  bool active = true;
};

AppLifecycleState lifecycleStateFor(const WindowCondition& condition);

// The states passed through from `from` to `to`, ending with `to`; empty when equal.
std::vector<AppLifecycleState> lifecycleSteps(AppLifecycleState from, AppLifecycleState to);

}  // namespace korvel::toolkit::ui
