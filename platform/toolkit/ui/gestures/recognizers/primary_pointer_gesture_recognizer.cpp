#include "platform/toolkit/ui/gestures/recognizers/primary_pointer_gesture_recognizer.h"

namespace korvel::toolkit::ui {

PrimaryPointerGestureRecognizer::PrimaryPointerGestureRecognizer(PointerDispatcher& dispatcher,
                                                                 std::optional<time::Duration> deadline,
                                                                 std::optional<double> preAcceptSlop,
                                                                 std::optional<double> postAcceptSlop)
    : OneSequenceGestureRecognizer(dispatcher),
      _deadline(deadline),
      _preAcceptSlop(preAcceptSlop),
      _postAcceptSlop(postAcceptSlop) {}

void PrimaryPointerGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  OneSequenceGestureRecognizer::addAllowedPointer(down);
  if (_state != GestureRecognizerState::ready) return;
  _state = GestureRecognizerState::possible;
  _primaryPointer = down.pointer;
  _initialPosition = down.position;
  _gestureAccepted = false;
  if (_deadline) {
    _timer = async::Timer(dispatcher().executor(), *_deadline, [this] {
      if (_state == GestureRecognizerState::possible) didExceedDeadline();
    });
  }
}

void PrimaryPointerGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (_state == GestureRecognizerState::possible && _primaryPointer && event.pointer == *_primaryPointer) {
    const double moved = (event.position - _initialPosition).distance();
    const bool pastPreSlop = !_gestureAccepted && _preAcceptSlop && moved > *_preAcceptSlop;
    const bool pastPostSlop = _gestureAccepted && _postAcceptSlop && moved > *_postAcceptSlop;
    if (event.isMove() && (pastPreSlop || pastPostSlop)) {
      resolve(GestureDisposition::rejected);
      stopTrackingPointer(*_primaryPointer);
    } else {
      handlePrimaryPointer(event);
    }
  }
  stopTrackingIfPointerNoLongerDown(event);
}

void PrimaryPointerGestureRecognizer::acceptGesture(PointerId pointer) {
  if (_primaryPointer && pointer == *_primaryPointer) _gestureAccepted = true;
}

void PrimaryPointerGestureRecognizer::rejectGesture(PointerId pointer) {
  if (_primaryPointer && pointer == *_primaryPointer && _state == GestureRecognizerState::possible) {
    stopTimer();
    _state = GestureRecognizerState::defunct;
  }
}

void PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(PointerId) {
  stopTimer();
  // The primary pointer is remembered: the arena may still decide for it (a sweep).
  _state = GestureRecognizerState::ready;
}

void PrimaryPointerGestureRecognizer::dispose() {
  stopTimer();
  OneSequenceGestureRecognizer::dispose();
}

}  // namespace korvel::toolkit::ui
