#pragma once

// TapGestureRecognizer: a press and release without moving further than the touch slop.
//
//   TapGestureRecognizer tap(dispatcher);
//   tap.onTapDown = [](const TapDownDetails& d) { showPressed(); };
//   tap.onTap = [] { toggle(); };
//   tap.onTapCancel = [] { showReleased(); };   // a drag or a long press took the pointer
//   tap.addPointer(down);                        // from the view's pointer-down
//
// onTapDown comes when the tap wins the arena or after kPressTimeout (100 ms) of pressing,
// whichever is first; onTapUp and then onTap when the pointer lifts and the tap has won;
// onTapCancel when a tap that reported its down loses.

#include <functional>
#include <optional>

#include "platform/toolkit/ui/gestures/recognizers/primary_pointer_gesture_recognizer.h"

namespace korvel::toolkit::ui {

struct TapDownDetails {
  Offset globalPosition;
  Offset localPosition;
  PointerDeviceKind kind = PointerDeviceKind::touch;
};

struct TapUpDetails {
  Offset globalPosition;
  Offset localPosition;
  PointerDeviceKind kind = PointerDeviceKind::touch;
};

class TapGestureRecognizer final : public PrimaryPointerGestureRecognizer {
 public:
  explicit TapGestureRecognizer(PointerDispatcher& dispatcher);

  std::function<void(const TapDownDetails&)> onTapDown;
  std::function<void(const TapUpDetails&)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;

  void acceptGesture(PointerId pointer) override;
  void rejectGesture(PointerId pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handlePrimaryPointer(const PointerEvent& event) override;
  void didExceedDeadline() override { checkDown(); }
  void resolve(GestureDisposition disposition) override;

 private:
  void checkDown();
  void checkUp();
  void checkCancel();
  void reset();

  std::optional<PointerEvent> _down;
  std::optional<PointerEvent> _up;
  bool _sentTapDown = false;
  bool _wonArena = false;
};

}  // namespace korvel::toolkit::ui
