#pragma once

#include <optional>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"

namespace korvel::toolkit::ui {

// The pointer touched down where a drag may begin.
struct DragDownDetails {
  Offset globalPosition;
  Offset localPosition;
};

// The drag began (won the arena).
struct DragStartDetails {
  time::MonoTime sourceTimeStamp{};
  Offset globalPosition;
  Offset localPosition;
  PointerDeviceKind kind = PointerDeviceKind::touch;
};

// The pointer moved during the drag.
struct DragUpdateDetails {
  time::MonoTime sourceTimeStamp{};
  // The movement, restricted to the drag's axis (the other component is 0).
  Offset delta;
  // The movement along the axis for axis drags (positive: right or down); none for pans.
  std::optional<double> primaryDelta;
  Offset globalPosition;
  Offset localPosition;
};

// The pointer lifted. A fling (fast enough over far enough) has a velocity, clamped to
// kMaxFlingVelocity and restricted to the axis; otherwise the velocity is zero.
struct DragEndDetails {
  Velocity velocity;
  // The velocity along the axis for axis drags (positive: right or down); none for pans.
  std::optional<double> primaryVelocity;
  Offset globalPosition;
  Offset localPosition;
};

}  // namespace korvel::toolkit::ui
