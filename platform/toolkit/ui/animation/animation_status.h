#pragma once

namespace korvel::toolkit::ui {

// Where an animation stands: stopped at its start (dismissed) or its end (completed), or
// running towards one of them.
enum class AnimationStatus {
  dismissed,
  forward,
  reverse,
  completed,
};

const char* toString(AnimationStatus status);

}  // namespace korvel::toolkit::ui
