#pragma once

// Drag recognizers: a pointer that moves past the slop along an axis (vertical,
// horizontal) or in any direction (pan) starts a drag, which then wins the arena.
//
//   VerticalDragGestureRecognizer drag(dispatcher);
//   drag.onStart = [](const DragStartDetails& d) { ... };
//   drag.onUpdate = [](const DragUpdateDetails& d) { move(*d.primaryDelta); };
//   drag.onEnd = [](const DragEndDetails& d) { settle(d.primaryVelocity.value_or(0)); };
//
// Slops: kTouchSlop (18) for touch and pens on the axis, kPanSlop (36) for pans, 1 and 2
// for mice and trackpads. With DragStartBehavior::start (the default) the drag starts where
// the slop was passed and the movement within the slop is not reported; with ::down it
// starts where the pointer went down and the first update carries the movement so far.
// A drag that never passed the slop reports onCancel when its pointer lifts or is lost.
// One pointer drives a drag; other pointers coming down meanwhile are not taken.

#include <functional>
#include <optional>

#include "platform/toolkit/ui/gestures/recognizers/drag_details.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_constants.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_recognizer.h"
#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"

namespace korvel::toolkit::ui {

enum class DragStartBehavior { down, start };

class DragGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  explicit DragGestureRecognizer(PointerDispatcher& dispatcher);

  std::function<void(const DragDownDetails&)> onDown;
  std::function<void(const DragStartDetails&)> onStart;
  std::function<void(const DragUpdateDetails&)> onUpdate;
  std::function<void(const DragEndDetails&)> onEnd;
  std::function<void()> onCancel;

  DragStartBehavior dragStartBehavior = DragStartBehavior::start;
  double minFlingVelocity = kMinFlingVelocity;
  double minFlingDistance = kMinFlingDistance;
  double maxFlingVelocity = kMaxFlingVelocity;

  void acceptGesture(PointerId pointer) override;
  void rejectGesture(PointerId pointer) override;
  bool isDragging() const { return _state == State::accepted; }

 protected:
  bool isPointerAllowed(const PointerEvent& down) const override;
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(PointerId pointer) override;

  // What an axis means to the movement (implemented per direction).
  virtual bool hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const = 0;
  virtual Offset deltaForDetails(Offset delta) const = 0;
  virtual std::optional<double> primaryValue(Offset value) const = 0;
  virtual bool isFlingGesture(const VelocityEstimate& estimate) const = 0;
  // The fling velocity to report, within the caps.
  virtual Velocity flingVelocity(const VelocityEstimate& estimate) const = 0;

 private:
  enum class State { ready, possible, accepted };

  void checkEnd();

  State _state = State::ready;
  std::optional<PointerId> _pointer;
  PointerDeviceKind _kind = PointerDeviceKind::touch;
  Offset _initialPosition;
  Offset _initialLocalPosition;
  Offset _pendingDelta;
  time::MonoTime _lastTimeStamp{};
  Offset _lastPosition;
  Offset _lastLocalPosition;
  std::optional<time::MonoTime> _endTimeStamp;
  VelocityTracker _tracker;
};

class VerticalDragGestureRecognizer final : public DragGestureRecognizer {
 public:
  using DragGestureRecognizer::DragGestureRecognizer;

 protected:
  bool hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const override;
  Offset deltaForDetails(Offset delta) const override { return {0.0, delta.dy}; }
  std::optional<double> primaryValue(Offset value) const override { return value.dy; }
  bool isFlingGesture(const VelocityEstimate& estimate) const override;
  Velocity flingVelocity(const VelocityEstimate& estimate) const override;
};

class HorizontalDragGestureRecognizer final : public DragGestureRecognizer {
 public:
  using DragGestureRecognizer::DragGestureRecognizer;

 protected:
  bool hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const override;
  Offset deltaForDetails(Offset delta) const override { return {delta.dx, 0.0}; }
  std::optional<double> primaryValue(Offset value) const override { return value.dx; }
  bool isFlingGesture(const VelocityEstimate& estimate) const override;
  Velocity flingVelocity(const VelocityEstimate& estimate) const override;
};

class PanGestureRecognizer final : public DragGestureRecognizer {
 public:
  using DragGestureRecognizer::DragGestureRecognizer;

 protected:
  bool hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const override;
  Offset deltaForDetails(Offset delta) const override { return delta; }
  std::optional<double> primaryValue(Offset) const override { return std::nullopt; }
  bool isFlingGesture(const VelocityEstimate& estimate) const override;
  Velocity flingVelocity(const VelocityEstimate& estimate) const override;
};

}  // namespace korvel::toolkit::ui
