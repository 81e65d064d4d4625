#include "platform/toolkit/ui/gestures/recognizers/tap.h"

namespace korvel::toolkit::ui {

TapGestureRecognizer::TapGestureRecognizer(PointerDispatcher& dispatcher)
    : PrimaryPointerGestureRecognizer(dispatcher, kPressTimeout) {}

void TapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (state() == GestureRecognizerState::ready) {
    reset();
    _down = down;
  }
  // A second finger during a tap is tracked (so the arena sees it) but does not tap.
  if (_down) PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void TapGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  if (event.isUp()) {
    _up = event;
    checkUp();
  } else if (event.isCancel()) {
    resolve(GestureDisposition::rejected);
    if (_sentTapDown) checkCancel();
    reset();
  } else if (_down && event.buttons != _down->buttons && event.isMove()) {
    // Another button joined in: not a plain tap any more.
    resolve(GestureDisposition::rejected);
    stopTrackingPointer(*primaryPointer());
  }
}

void TapGestureRecognizer::resolve(GestureDisposition disposition) {
  if (_wonArena && disposition == GestureDisposition::rejected) {
    // Won, then given up (moved too far after winning): the press is over.
    if (_sentTapDown) checkCancel();
    reset();
  }
  PrimaryPointerGestureRecognizer::resolve(disposition);
}

void TapGestureRecognizer::acceptGesture(PointerId pointer) {
  PrimaryPointerGestureRecognizer::acceptGesture(pointer);
  if (primaryPointer() && pointer == *primaryPointer() && _down) {
    checkDown();
    _wonArena = true;
    checkUp();
  }
}

void TapGestureRecognizer::rejectGesture(PointerId pointer) {
  PrimaryPointerGestureRecognizer::rejectGesture(pointer);
  if (primaryPointer() && pointer == *primaryPointer()) {
    if (_sentTapDown) checkCancel();
    reset();
  }
}

void TapGestureRecognizer::checkDown() {
  if (_sentTapDown || !_down) return;
  _sentTapDown = true;
  if (onTapDown) onTapDown({_down->position, _down->localPosition, _down->kind});
}

void TapGestureRecognizer::checkUp() {
  if (!_wonArena || !_up || !_down) return;
  const TapUpDetails details{_up->position, _up->localPosition, _up->kind};
  reset();
  if (onTapUp) onTapUp(details);
  if (onTap) onTap();
}

void TapGestureRecognizer::checkCancel() {
  if (onTapCancel) onTapCancel();
}

void TapGestureRecognizer::reset() {
  _sentTapDown = false;
  _wonArena = false;
  _up.reset();
  _down.reset();
}

}  // namespace korvel::toolkit::ui
