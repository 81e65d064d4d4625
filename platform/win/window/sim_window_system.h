#pragma once

// The simulated window system. SimDesktop, a facet of the SimHost, holds what a machine
// has once: the window table (so a second runner instance finds the first one's window),
// the monitors and the foreground window. Each SimWindowSystem is one process's view: its
// own classes, its own message loop on the test's VirtualExecutor.
//
//   auto& desktop = host.facet<sim::SimDesktop>();
//   desktop.setMonitors({{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144, true}});
//   auto ws = makeSimWindowSystem(host, executor);
//   ws->runMessageLoop();   // moves virtual time until a quit is posted

#include <memory>
#include <mutex>
#include <vector>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/window/table_window_system.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;

class SimDesktop {
 public:
  explicit SimDesktop(SimHost& host);

  // One 1920 x 1080 monitor at 96 DPI with a 40-pixel task bar below, until set.
  void setMonitors(std::vector<MonitorInfo> monitors);
  std::vector<MonitorInfo> monitors() const;
  // The monitor nearest to the point (the primary one when none contains it).
  MonitorInfo monitorFromPoint(Point point) const;

  WindowTable& windows() { return _windows; }

 private:
  mutable std::mutex _mutex;
  std::vector<MonitorInfo> _monitors;
  WindowTable _windows;
};
}  // namespace sim

// A stall limit bounds runMessageLoop on virtual time: when no quit came within it (or
// nothing is left to run), the loop answers kSimLoopStalled.
inline constexpr int kSimLoopStalled = -1;

std::unique_ptr<WindowSystem> makeSimWindowSystem(sim::SimHost& host, toolkit::async::VirtualExecutor& executor,
                                                  time::Duration stallLimit = std::chrono::hours(24));

}  // namespace korvel::platform::win
