#pragma once

// MouseTracker: which MouseRegions each mouse is in, and which cursor it should show. A
// binding service (binding.service<MouseTracker>(); a MouseRegion makes it on first use).
//
//   tracker.setCursorHandler([&](PointerId mouse, MouseCursor c) { window.setCursor(c); });
//   tracker.handleMouseLeave(mouse, now);    // the back end: the mouse left the window
//   tracker.regionsUnder(mouse);             // innermost first
//
// It sees every pointer event through a global route of the binding's router and looks
// again after every frame. For a mouse or pen event (touch never hovers) it hit-tests the
// position and compares the regions on the path with those of the last look: regions left
// get onExit (innermost first), regions entered get onEnter (outermost first), and on a
// hover event every region on the path gets onHover; events carry each region's local
// coordinates (for an exit, where the region is now). The cursor is that of the innermost region that does not defer
// (basic when all defer), reported when it changes.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/gestures/pointer_router.h"
#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"

namespace korvel::toolkit::ui {

class WidgetsBinding;

class MouseTracker {
 public:
  using CursorHandler = std::function<void(PointerId mouse, MouseCursor cursor)>;

  explicit MouseTracker(WidgetsBinding& binding);
  ~MouseTracker();
  MouseTracker(const MouseTracker&) = delete;
  MouseTracker& operator=(const MouseTracker&) = delete;

  void setCursorHandler(CursorHandler handler) { _cursorHandler = std::move(handler); }
  // The cursor the mouse should show now (basic for a mouse not seen).
  MouseCursor cursorFor(PointerId mouse) const;

  void handlePointerEvent(const PointerEvent& event);
  // The mouse left the view: every region it was in gets onExit.
  void handleMouseLeave(PointerId mouse, time::MonoTime at);
  // Looks again at every mouse's last position (after a frame).
  void recheck();

  // The regions `mouse` is in, innermost first.
  std::vector<RenderMouseRegion*> regionsUnder(PointerId mouse) const;

 private:
  struct Hit {
    std::weak_ptr<RenderObject> region;
    Transform viewToLocal;
  };
  struct Device {
    PointerEvent last;
    std::vector<Hit> regions;  // innermost first
    MouseCursor cursor = MouseCursor::basic;
  };

  std::vector<Hit> hitRegions(Offset position) const;
  // Moves the mouse's record to the `now` regions for `event`, calling exits, enters and
  // (for a hover) hovers.
  void update(PointerId mouse, std::vector<Hit> now, const PointerEvent& event, bool hover);

  WidgetsBinding& _binding;
  std::map<PointerId, Device> _devices;
  CursorHandler _cursorHandler;
  PointerRouter::RouteId _route = 0;
  FrameScheduler::CallbackId _frameCallback = 0;
};

}  // namespace korvel::toolkit::ui
