#pragma once

// ScrollPosition: the scroll offset of one Scrollable, with what moves it (a drag, a
// fling coasting, an animation) and the scroll notifications it sends while moving.
//
//   position.jumpTo(300);                                   // start, update, end
//   co_await position.animateTo(0, 300ms, Curves::easeOut); // completes when the run ends
//   position.pixels(), position.maxScrollExtent(), position.metrics()
//
// A position lives in its Scrollable (the ScrollContext: ticker provider, notification
// context, axis direction) and is attached to that scrollable's ScrollController. Pixels
// stay in [minScrollExtent, maxScrollExtent] under the physics' boundary conditions; a
// refused move sends an OverscrollNotification. Layout reports the extents; when content
// shrinks under the position, its pixels are pulled back into range silently.
//
// Activities: idle, dragging (beginDrag / applyUserOffset / endDrag, driven by the
// Scrollable's drag recognizer), ballistic (the physics' simulation after a fling) and
// animating (animateTo). Starting one ends the one before; the first one after idle sends
// ScrollStart, the return to idle ScrollEnd. Subclasses (a sheet's inner list) may take
// user offsets and flings for themselves: applyUserOffset and goBallistic are virtual.

#include <memory>
#include <optional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curve.h"
#include "platform/toolkit/ui/gestures/recognizers/drag_details.h"
#include "platform/toolkit/ui/rendering/scroll/viewport_offset.h"
#include "platform/toolkit/ui/scheduler/ticker_provider.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_metrics.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_physics.h"

namespace korvel::toolkit::ui {

// What a position needs from the Scrollable that holds it.
class ScrollContext {
 public:
  virtual ~ScrollContext() = default;
  virtual TickerProvider& vsync() = 0;
  // Where notifications start bubbling; null while there is none (unmounted).
  virtual BuildContext* notificationContext() = 0;
  virtual AxisDirection axisDirection() const = 0;
};

class ScrollPosition : public ViewportOffset, public std::enable_shared_from_this<ScrollPosition> {
 public:
  enum class Activity { idle, dragging, ballistic, animating };

  ScrollPosition(ScrollContext& context, std::shared_ptr<const ScrollPhysics> physics, double initialPixels = 0);
  ~ScrollPosition() override;
  ScrollPosition(const ScrollPosition&) = delete;
  ScrollPosition& operator=(const ScrollPosition&) = delete;

  // ---- ViewportOffset ----
  double pixels() const override { return _pixels; }
  bool applyViewportDimension(double viewportDimension) override;
  bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) override;

  // ---- geometry ----
  double minScrollExtent() const { return _min; }
  double maxScrollExtent() const { return _max; }
  double viewportDimension() const { return _viewport; }
  bool hasContentDimensions() const { return _hasContentDimensions; }
  ScrollMetrics metrics() const;
  const ScrollPhysics& physics() const { return *_physics; }
  void setPhysics(std::shared_ptr<const ScrollPhysics> physics);
  ScrollContext& context() const { return _context; }

  // ---- moves ----
  // Moves to `value` as far as the boundary conditions allow, sending an update (and an
  // overscroll for the refused part); answers the refused part.
  double setPixels(double value, const std::optional<DragUpdateDetails>& details = std::nullopt);
  // Ends any activity and moves to `value` at once (clamped to the range).
  void jumpTo(double value);
  // Animates to `value` (clamped to the range); the future completes when the run ends,
  // reaching it or interrupted (a drag, another jump or animation).
  async::Future<void> animateTo(double value, Duration duration, CurvePtr curve);

  // ---- user drags (the Scrollable calls these; deltas and velocities in pixels) ----
  void beginDrag(const DragStartDetails& details);
  // The user asks to change pixels by `delta` (positive: towards larger pixels).
  virtual void applyUserOffset(double delta, const std::optional<DragUpdateDetails>& details = std::nullopt);
  // The user let go with `velocity` pixels per second (positive: towards larger pixels).
  void endDrag(double velocity, const std::optional<DragEndDetails>& details = std::nullopt);
  // The drag was lost (the gesture was cancelled): settle without a fling.
  void cancelDrag() { endDrag(0.0); }

  // Coasts with the physics' simulation for `velocity`; idle when there is none.
  virtual void goBallistic(double velocity);
  // Stops whatever moves the position and sends ScrollEnd when it was moving.
  void goIdle(const std::optional<DragEndDetails>& details = std::nullopt);

  Activity activity() const { return _activity; }
  bool isScrollingNow() const { return _activity != Activity::idle; }
  // Stops animations; the position is about to go.
  void dispose();

 protected:
  // Switches to `activity`, sending ScrollStart when the position was idle.
  void beginActivity(Activity activity, const std::optional<DragStartDetails>& details = std::nullopt);
  // Runs `simulation` (ballistic) on the position's controller.
  void runSimulation(std::shared_ptr<const Simulation> simulation);
  // Sets pixels and sends the update notification (no boundary check).
  void forcePixels(double value, const std::optional<DragUpdateDetails>& details = std::nullopt);
  void dispatch(ScrollNotification& notification);
  void sendUserDirection(ScrollDirection direction);

 private:
  AnimationController& controller();
  // Called once a controller run ends: idle when that run is still the current one.
  void finishRun(std::uint64_t run);
  void onControllerTick();

  ScrollContext& _context;
  std::shared_ptr<const ScrollPhysics> _physics;
  double _pixels;
  double _min = 0;
  double _max = 0;
  double _viewport = 0;
  bool _hasContentDimensions = false;
  Activity _activity = Activity::idle;
  ScrollDirection _userDirection = ScrollDirection::idle;
  std::shared_ptr<AnimationController> _controller;
  std::uint64_t _run = 0;
  std::optional<DragEndDetails> _dragEnd;
  bool _disposed = false;
};

}  // namespace korvel::toolkit::ui
