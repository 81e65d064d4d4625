#pragma once

// LongPressGestureRecognizer: a press held for kLongPressTimeout (500 ms, on the executor's
// clock) without moving further than the touch slop. At the deadline it claims the
// pointer (so a competing tap is cancelled) and reports the start; after that the pointer
// may move freely until it lifts.
//
//   LongPressGestureRecognizer press(dispatcher);
//   press.onLongPress = [] { openMenu(); };
//   press.onLongPressEnd = [](const LongPressEndDetails& d) { ... };

#include <functional>

#include "platform/toolkit/ui/gestures/recognizers/primary_pointer_gesture_recognizer.h"
#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"

namespace korvel::toolkit::ui {

struct LongPressStartDetails {
  Offset globalPosition;
  Offset localPosition;
};

struct LongPressMoveUpdateDetails {
  Offset globalPosition;
  Offset localPosition;
  // From where the long press started.
  Offset offsetFromOrigin;
};

struct LongPressEndDetails {
  Offset globalPosition;
  Offset localPosition;
  Velocity velocity;
};

class LongPressGestureRecognizer final : public PrimaryPointerGestureRecognizer {
 public:
  explicit LongPressGestureRecognizer(PointerDispatcher& dispatcher, time::Duration duration = kLongPressTimeout);

  // The press began (a candidate long press).
  std::function<void(const LongPressStartDetails&)> onLongPressDown;
  // The press lasted long enough: onLongPressStart, then onLongPress.
  std::function<void(const LongPressStartDetails&)> onLongPressStart;
  std::function<void()> onLongPress;
  std::function<void(const LongPressMoveUpdateDetails&)> onLongPressMoveUpdate;
  // The pointer lifted after a long press: onLongPressEnd, then onLongPressUp.
  std::function<void(const LongPressEndDetails&)> onLongPressEnd;
  std::function<void()> onLongPressUp;
  // A press that reported onLongPressDown ended before becoming a long press.
  std::function<void()> onLongPressCancel;

  void acceptGesture(PointerId) override {}  // only the deadline makes a long press
  void rejectGesture(PointerId pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handlePrimaryPointer(const PointerEvent& event) override;
  void didExceedDeadline() override;
  // Giving up before the deadline reports the cancel, even when the arena had already
  // decided (a lone long press wins by default, then the finger slides away).
  void resolve(GestureDisposition disposition) override;

 private:
  void cancel();
  void reset();

  bool _accepted = false;
  bool _sentDown = false;
  Offset _origin;
  Offset _localOrigin;
  VelocityTracker _velocity;
};

}  // namespace korvel::toolkit::ui
