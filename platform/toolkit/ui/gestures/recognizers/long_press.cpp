#include "platform/toolkit/ui/gestures/recognizers/long_press.h"

namespace korvel::toolkit::ui {

LongPressGestureRecognizer::LongPressGestureRecognizer(PointerDispatcher& dispatcher, time::Duration duration)
    // No slop after acceptance: a long press may be dragged around (a reorder handle).
    : PrimaryPointerGestureRecognizer(dispatcher, duration, kTouchSlop, std::nullopt) {}

void LongPressGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  const bool fresh = state() == GestureRecognizerState::ready;
  PrimaryPointerGestureRecognizer::addAllowedPointer(down);
  if (!fresh) return;
  reset();
  _origin = down.position;
  _localOrigin = down.localPosition;
  _velocity.addPosition(down.timeStamp, down.localPosition);
  _sentDown = true;
  if (onLongPressDown) onLongPressDown({down.position, down.localPosition});
}

void LongPressGestureRecognizer::didExceedDeadline() {
  resolve(GestureDisposition::accepted);
  _accepted = true;
  PrimaryPointerGestureRecognizer::acceptGesture(*primaryPointer());
  if (onLongPressStart) onLongPressStart({_origin, _localOrigin});
  if (onLongPress) onLongPress();
}

void LongPressGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  if (event.isMove()) {
    _velocity.addPosition(event.timeStamp, event.localPosition);
    if (_accepted && onLongPressMoveUpdate) {
      onLongPressMoveUpdate({event.position, event.localPosition, event.position - _origin});
    }
  } else if (event.isUp()) {
    if (_accepted) {
      const LongPressEndDetails details{event.position, event.localPosition, _velocity.getVelocity(event.timeStamp)};
      reset();
      if (onLongPressEnd) onLongPressEnd(details);
      if (onLongPressUp) onLongPressUp();
    } else {
      resolve(GestureDisposition::rejected);
      cancel();
    }
  } else if (event.isCancel()) {
    resolve(GestureDisposition::rejected);
    cancel();
  }
}

void LongPressGestureRecognizer::resolve(GestureDisposition disposition) {
  if (disposition == GestureDisposition::rejected && !_accepted) cancel();
  PrimaryPointerGestureRecognizer::resolve(disposition);
}

void LongPressGestureRecognizer::rejectGesture(PointerId pointer) {
  PrimaryPointerGestureRecognizer::rejectGesture(pointer);
  if (primaryPointer() && pointer == *primaryPointer() && !_accepted) cancel();
}

void LongPressGestureRecognizer::cancel() {
  const bool report = _sentDown && !_accepted;
  reset();
  if (report && onLongPressCancel) onLongPressCancel();
}

void LongPressGestureRecognizer::reset() {
  _accepted = false;
  _sentDown = false;
  _velocity.reset();
}

}  // namespace korvel::toolkit::ui
