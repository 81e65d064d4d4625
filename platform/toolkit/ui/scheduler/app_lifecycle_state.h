#pragma once

namespace korvel::toolkit::ui {

// Where the application stands in its life, as the back end reports it (window shown,
// minimised, hidden to the tray, closing). Frames are drawn only while it is visible.
enum class AppLifecycleState {
  // Visible and receiving input.
  resumed,
  // Visible but without input focus (another window is in front): still drawn.
  inactive,
  // Not visible (minimised, hidden to the tray): no frames.
  hidden,
  // Not visible and not expected to be shown soon: no frames.
  paused,
  // The view is gone (closing): no frames.
  detached,
};

// True for the states in which frames are drawn.
constexpr bool framesEnabledIn(AppLifecycleState state) {
  return state == AppLifecycleState::resumed || state == AppLifecycleState::inactive;
}

const char* toString(AppLifecycleState state);

}  // namespace korvel::toolkit::ui
