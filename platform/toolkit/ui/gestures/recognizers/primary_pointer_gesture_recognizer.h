#pragma once

#include <optional>

#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_constants.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_recognizer.h"

namespace korvel::toolkit::ui {

enum class GestureRecognizerState {
  // Waiting for a pointer.
  ready,
  // Tracking a primary pointer; the gesture may still happen.
  possible,
  // The gesture has been lost; waiting for the pointers to go.
  defunct,
};

// A recognizer of gestures made by the first pointer that comes down (taps, long presses),
// with an optional deadline after the down and slop limits: a primary pointer that moves
// further than the pre-acceptance slop before the arena has decided (or the
// post-acceptance slop after it) gives the gesture up.
class PrimaryPointerGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  PrimaryPointerGestureRecognizer(PointerDispatcher& dispatcher, std::optional<time::Duration> deadline,
                                  std::optional<double> preAcceptSlop = kTouchSlop,
                                  std::optional<double> postAcceptSlop = kTouchSlop);

  void acceptGesture(PointerId pointer) override;
  void rejectGesture(PointerId pointer) override;
  void dispose() override;

  GestureRecognizerState state() const { return _state; }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(PointerId pointer) override;

  // An event of the primary pointer that did not break the slop.
  virtual void handlePrimaryPointer(const PointerEvent& event) = 0;
  // The deadline passed with the gesture still possible.
  virtual void didExceedDeadline() {}

  std::optional<PointerId> primaryPointer() const { return _primaryPointer; }
  Offset initialPosition() const { return _initialPosition; }

 private:
  void stopTimer() { _timer.cancel(); }

  std::optional<time::Duration> _deadline;
  std::optional<double> _preAcceptSlop;
  std::optional<double> _postAcceptSlop;
  GestureRecognizerState _state = GestureRecognizerState::ready;
  std::optional<PointerId> _primaryPointer;
  Offset _initialPosition;
  bool _gestureAccepted = false;
  async::Timer _timer;
};

}  // namespace korvel::toolkit::ui
