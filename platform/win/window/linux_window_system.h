#pragma once

// The Linux window system: the runner's windows are records of this process (a top-level
// window has no surface of its own); the child content adopted from the engine is the Qt
// window that shows on screen, so showing, minimising, raising and moving the main window
// act on it, and it carries the main window's title. Monitors are the Qt screens (DPI =
// logical DPI x device pixel ratio, rectangles in device pixels). The loop is the Qt event
// loop, or the one the program hands in. Session end (the session manager's commit request)
// and palette changes reach the top-level windows as sessionEnd and themeChanged.
// Needs a QGuiApplication on the calling thread.

#include <functional>
#include <memory>

#include "platform/toolkit/async/executor.h"
#include "platform/win/window/window_system.h"

namespace korvel::platform::win {

struct LinuxMessageLoop {
  // Runs the event loop until quit(code); answers code. Empty: the Qt application's loop.
  std::function<int()> run;
  std::function<void(int)> quit;
};

std::unique_ptr<WindowSystem> makeLinuxWindowSystem(toolkit::async::Executor& uiThread,
                                                    LinuxMessageLoop loop = {});

}  // namespace korvel::platform::win
