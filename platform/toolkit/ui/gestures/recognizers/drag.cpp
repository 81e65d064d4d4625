#include "platform/toolkit/ui/gestures/recognizers/drag.h"

#include <algorithm>
#include <cmath>

namespace korvel::toolkit::ui {

DragGestureRecognizer::DragGestureRecognizer(PointerDispatcher& dispatcher) : OneSequenceGestureRecognizer(dispatcher) {}

bool DragGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
  return _state == State::ready && OneSequenceGestureRecognizer::isPointerAllowed(down);
}

void DragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  OneSequenceGestureRecognizer::addAllowedPointer(down);
  _state = State::possible;
  _pointer = down.pointer;
  _kind = down.kind;
  _initialPosition = _lastPosition = down.position;
  _initialLocalPosition = _lastLocalPosition = down.localPosition;
  _pendingDelta = Offset::zero();
  _lastTimeStamp = down.timeStamp;
  _endTimeStamp.reset();
  _tracker.reset();
  // Velocity is measured in view positions: content that moves under the pointer (a
  // dragged sheet) would otherwise distort it.
  _tracker.addPosition(down.timeStamp, down.position);
  if (onDown) onDown({down.position, down.localPosition});
}

void DragGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (!_pointer || event.pointer != *_pointer || _state == State::ready) {
    stopTrackingIfPointerNoLongerDown(event);
    return;
  }
  if (event.isMove()) {
    _tracker.addPosition(event.timeStamp, event.position);
    _lastTimeStamp = event.timeStamp;
    _lastPosition = event.position;
    _lastLocalPosition = event.localPosition;
    if (_state == State::accepted) {
      if (onUpdate) {
        const Offset delta = deltaForDetails(event.localDelta);
        onUpdate({event.timeStamp, delta, primaryValue(delta), event.position, event.localPosition});
      }
    } else {
      _pendingDelta += event.delta;
      if (hasSufficientDistanceToAccept(_pendingDelta, _kind)) resolve(GestureDisposition::accepted);
    }
  } else if (event.endsContact()) {
    if (event.isUp()) _endTimeStamp = event.timeStamp;
    stopTrackingPointer(event.pointer);
  }
}

void DragGestureRecognizer::acceptGesture(PointerId pointer) {
  if (_state != State::possible || !_pointer || pointer != *_pointer) return;
  _state = State::accepted;
  const Offset pending = _pendingDelta;
  _pendingDelta = Offset::zero();
  Offset updateDelta;
  if (dragStartBehavior == DragStartBehavior::start) {
    // The drag starts where the pointer is now; the slop's movement is not replayed.
    _initialPosition = _lastPosition;
    _initialLocalPosition = _lastLocalPosition;
  } else {
    updateDelta = deltaForDetails(pending);
  }
  if (onStart) onStart({_lastTimeStamp, _initialPosition, _initialLocalPosition, _kind});
  if (updateDelta != Offset::zero() && onUpdate && _state == State::accepted) {
    onUpdate({_lastTimeStamp, updateDelta, primaryValue(updateDelta), _lastPosition, _lastLocalPosition});
  }
}

void DragGestureRecognizer::rejectGesture(PointerId pointer) {
  if (_pointer && pointer == *_pointer) stopTrackingPointer(pointer);
}

void DragGestureRecognizer::didStopTrackingLastPointer(PointerId) {
  const State was = _state;
  _state = State::ready;
  if (was == State::possible) {
    resolve(GestureDisposition::rejected);
    if (onCancel) onCancel();
  } else if (was == State::accepted) {
    checkEnd();
  }
}

void DragGestureRecognizer::checkEnd() {
  // A drag that ended by cancellation (no lift-off time) has no fling.
  Velocity velocity = Velocity::zero();
  if (_endTimeStamp) {
    const auto estimate = _tracker.getVelocityEstimate(_endTimeStamp);
    if (estimate && isFlingGesture(*estimate)) velocity = flingVelocity(*estimate);
  }
  if (onEnd) onEnd({velocity, primaryValue(velocity.pixelsPerSecond), _lastPosition, _lastLocalPosition});
}

bool VerticalDragGestureRecognizer::hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const {
  return std::abs(pending.dy) > computeHitSlop(kind);
}

bool VerticalDragGestureRecognizer::isFlingGesture(const VelocityEstimate& e) const {
  return std::abs(e.pixelsPerSecond.dy) > minFlingVelocity && std::abs(e.offset.dy) > minFlingDistance;
}

Velocity VerticalDragGestureRecognizer::flingVelocity(const VelocityEstimate& e) const {
  return {Offset(0.0, std::clamp(e.pixelsPerSecond.dy, -maxFlingVelocity, maxFlingVelocity))};
}

bool HorizontalDragGestureRecognizer::hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const {
  return std::abs(pending.dx) > computeHitSlop(kind);
}

bool HorizontalDragGestureRecognizer::isFlingGesture(const VelocityEstimate& e) const {
  return std::abs(e.pixelsPerSecond.dx) > minFlingVelocity && std::abs(e.offset.dx) > minFlingDistance;
}

Velocity HorizontalDragGestureRecognizer::flingVelocity(const VelocityEstimate& e) const {
  return {Offset(std::clamp(e.pixelsPerSecond.dx, -maxFlingVelocity, maxFlingVelocity), 0.0)};
}

bool PanGestureRecognizer::hasSufficientDistanceToAccept(Offset pending, PointerDeviceKind kind) const {
  return pending.distance() > computePanSlop(kind);
}

bool PanGestureRecognizer::isFlingGesture(const VelocityEstimate& e) const {
  return e.pixelsPerSecond.distanceSquared() > minFlingVelocity * minFlingVelocity &&
         e.offset.distanceSquared() > minFlingDistance * minFlingDistance;
}

Velocity PanGestureRecognizer::flingVelocity(const VelocityEstimate& e) const {
  return Velocity{e.pixelsPerSecond}.clampMagnitude(minFlingVelocity, maxFlingVelocity);
}

}  // namespace korvel::toolkit::ui
