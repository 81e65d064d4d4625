#pragma once

// SheetExtent: the size of a draggable sheet, as a fraction of the height it may take,
// shared by the sheet, the scroll positions of the list inside it and its controller.
//
//   extent.size()                       0.25: a quarter of the available height
//   extent.addPixelDelta(40)            grows by 40 px (negative shrinks), within [min, max]
//   extent.settle(velocity)             after a drag: snap to a stop, or coast
//   extent.animateTo(0.9, 280ms, Curves::easeOut)
//
// Settling with snapping on picks among the stops [minSize, snapSizes..., maxSize]: a
// release slower than snapFlingVelocity goes to the nearest stop (the lower one on a tie);
// a faster one goes to the next stop in its direction from the present size. Without
// snapping a fling coasts with friction and stops at the ends; a slow release stays.
// Velocities are in pixels per second, positive when the sheet grows (a finger moving up).

#include <memory>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curve.h"
#include "platform/toolkit/ui/animation/listener_list.h"

namespace korvel::toolkit::ui {

struct SheetExtentSettings {
  double minSize = 0.25;
  double maxSize = 1.0;
  double initialSize = 0.5;
  bool snap = false;
  // Stops between minSize and maxSize (sorted or not; values outside are ignored).
  std::vector<double> snapSizes;
  // Releases faster than this move to the next stop instead of the nearest.
  double snapFlingVelocity = 500.0;
  // How long a snap takes.
  Duration snapDuration = std::chrono::milliseconds(200);
};

class SheetExtent {
 public:
  using ListenerId = ListenerList<>::Id;

  SheetExtent(TickerProvider& vsync, SheetExtentSettings settings);
  ~SheetExtent();
  SheetExtent(const SheetExtent&) = delete;
  SheetExtent& operator=(const SheetExtent&) = delete;

  const SheetExtentSettings& settings() const { return _settings; }
  // New limits keep the present size, clamped into them.
  void setSettings(SheetExtentSettings settings);

  double size() const { return _size; }
  double minSize() const { return _settings.minSize; }
  double maxSize() const { return _settings.maxSize; }
  bool isAtMin() const { return _size <= _settings.minSize; }
  bool isAtMax() const { return _size >= _settings.maxSize; }
  // The height the sheet takes at size 1 (the layout reports it).
  double availablePixels() const { return _available; }
  void setAvailablePixels(double pixels) { _available = pixels; }
  double sizeToPixels(double size) const { return size * _available; }
  double pixelsToSize(double pixels) const { return _available > 0 ? pixels / _available : 0.0; }
  // The snap stops, ascending: minSize, the snap sizes inside the range, maxSize.
  std::vector<double> stops() const;

  // Sets the size (clamped); stops any animation.
  void setSize(double size);
  // Grows by `delta` pixels (negative shrinks), clamped; answers the pixels it moved.
  double addPixelDelta(double delta);
  // After the user let go (see above).
  void settle(double velocity);
  // Animates to `size` (clamped); the future ends with the run.
  async::Future<void> animateTo(double size, Duration duration, CurvePtr curve);
  void stop();
  bool isAnimating() const { return _controller && _controller->isAnimating(); }

  ListenerId addListener(std::function<void()> listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ListenerId id) { _listeners.remove(id); }
  void dispose();

 private:
  AnimationController& controller();
  // The controller with its value set to the present size (without echoing it back).
  AnimationController& syncedController();
  void update(double size);
  // The stop a settle at `velocity` goes to.
  double snapTarget(double velocity) const;

  TickerProvider& _vsync;
  SheetExtentSettings _settings;
  double _size;
  double _available = 0;
  bool _syncing = false;
  std::shared_ptr<AnimationController> _controller;
  ListenerList<> _listeners;
};

}  // namespace korvel::toolkit::ui
