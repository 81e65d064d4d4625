#pragma once

// How EngineViewController makes its view.

#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/scheduler/frame_scheduler.h"

namespace korvel::toolkit::engine {

struct EngineViewOptions {
  // A headless view (frames painted into an image) instead of a window. A headless view is
  // also made whenever the Qt platform is "offscreen".
  bool headless = false;
  // Unset: the primary screen's ratio for a window, 1 for a headless view. The controller's
  // width and height are physical pixels; the view's logical size is them divided by it.
  std::optional<double> devicePixelRatio;
  // The window's title (a window view only).
  std::string title;
  time::Duration frameInterval = ui::FrameScheduler::kDefaultFrameInterval;
};

}  // namespace korvel::toolkit::engine
