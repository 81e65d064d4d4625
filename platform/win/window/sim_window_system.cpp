/*
 * Simulates a desktop and a message loop on virtual time. SimDesktop holds the monitors under its
 * own mutex and the window table that SimWindowSystem hands to its base class, so systems built on
 * one desktop see the same windows. Messages are posted to the virtual executor and delivered when
 * runMessageLoop advances it, until a quit code is stored or the stall limit ends the wait.
 */
#include "platform/win/window/sim_window_system.h"

#include <limits>
#include <optional>

#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {

namespace sim {

SimDesktop::SimDesktop(SimHost&) {
  _monitors.push_back(MonitorInfo{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true});
}

void SimDesktop::setMonitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(_mutex);
  _monitors = std::move(monitors);
}

std::vector<MonitorInfo> SimDesktop::monitors() const {
  std::lock_guard lock(_mutex);
  return _monitors;
}

// Holds the lock for the whole search and returns a copy, because best points into _monitors and
// setMonitors may replace that vector as soon as the lock is released. An empty list gives a
// default MonitorInfo.
MonitorInfo SimDesktop::monitorFromPoint(Point point) const {
  std::lock_guard lock(_mutex);
  const MonitorInfo* best = nullptr;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const auto& monitor : _monitors) {
    if (monitor.bounds.contains(point)) return monitor;
    // Gap to the nearest column inside the monitor, with an exclusive right edge: for bounds 0 to
    // 1920, x = -30 gives 30, x = 1920 gives 1 and anything between gives 0.
    const long long dx = point.x < monitor.bounds.left    ? monitor.bounds.left - point.x
                         : point.x >= monitor.bounds.right ? point.x - monitor.bounds.right + 1
                                                           : 0;
    const long long dy = point.y < monitor.bounds.top      ? monitor.bounds.top - point.y
                         : point.y >= monitor.bounds.bottom ? point.y - monitor.bounds.bottom + 1
                                                            : 0;
    const long long distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &monitor;
    }
  }
  return best ? *best : MonitorInfo{};
}

}  // namespace sim

namespace {

class SimWindowSystem final : public TableWindowSystem {
 public:
  // Keeps references to the desktop and the executor, so both must outlive this object.
  SimWindowSystem(sim::SimDesktop& desktop, toolkit::async::VirtualExecutor& executor, time::Duration stallLimit)
      : TableWindowSystem(desktop.windows()),
        _desktop(desktop),
        _executor(executor),
        _stallLimit(stallLimit),
        _alive(std::make_shared<bool>(true)) {}
  ~SimWindowSystem() override { *_alive = false; }

  bool postMessage(WindowHandle window, WindowMessage message) override {
    if (!isWindow(window)) return false;
    // Delivery happens only if the system still exists, which the copied flag tells. A window
    // destroyed in the meantime makes sendMessage answer 0.
    _executor.post([this, alive = _alive, window, message] {
      if (*alive) sendMessage(window, message);
    });
    return true;
  }

  MonitorInfo monitorFromPoint(Point point) const override { return _desktop.monitorFromPoint(point); }
  bool enableNonClientDpiScaling(WindowHandle window) override { return isWindow(window); }

  int runMessageLoop() override {
    const bool quit = _executor.advanceUntil([this] { return _quitCode.has_value(); }, _stallLimit);
    // On a stall no code was stored, so there is nothing to consume and _quitCode stays empty.
    if (!quit) return kSimLoopStalled;
    const int code = *_quitCode;
    // Consuming the code lets the loop be run again and wait for a new quit.
    _quitCode.reset();
    return code;
  }

  void postQuitMessage(int code) override {
    // Keeps the first code until the loop takes it: 5 followed by 7 ends the loop with 5.
    if (!_quitCode) _quitCode = code;
  }

 private:
  sim::SimDesktop& _desktop;
  toolkit::async::VirtualExecutor& _executor;
  time::Duration _stallLimit;
  std::shared_ptr<bool> _alive;
  std::optional<int> _quitCode;
};

}  // namespace

std::unique_ptr<WindowSystem> makeSimWindowSystem(sim::SimHost& host, toolkit::async::VirtualExecutor& executor,
                                                  time::Duration stallLimit) {
  return std::make_unique<SimWindowSystem>(host.facet<sim::SimDesktop>(), executor, stallLimit);
}

}  // namespace korvel::platform::win
