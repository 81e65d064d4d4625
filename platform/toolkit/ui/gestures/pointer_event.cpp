/*
 * Builds pointer events through one shared helper, maps them into a target's coordinates and
 * prints them for diagnostics. The factories leave `delta` at its default, so it has to be filled
 * in before transformed() can give a meaningful local delta.
 */
#include "platform/toolkit/ui/gestures/pointer_event.h"

#include <ostream>

namespace korvel::toolkit::ui {

namespace {
PointerEvent make(PointerEventType type, PointerId pointer, Offset position, time::MonoTime at,
                  PointerDeviceKind kind, int buttons) {
  PointerEvent e;
  e.type = type;
  e.timeStamp = at;
  e.pointer = pointer;
  e.kind = kind;
  e.buttons = buttons;
  e.position = position;
  // Local equals view position until transformed() maps it.
  e.localPosition = position;
  return e;
}
}  // namespace

// Works on a copy and reads only the view-space fields, so one event can be mapped afresh for each
// target. Mapping both end points makes a translation cancel out of the delta. With a scale of 2,
// position (10, 40) and delta (0, 20), the local position is (20, 80), the previous point (10, 20)
// lands on (20, 40), and the local delta is (0, 40).
PointerEvent PointerEvent::transformed(const Transform& viewToLocal) const {
  PointerEvent e = *this;
  e.localPosition = viewToLocal.mapPoint(position);
  // The delta through the transform: where the previous position lands, subtracted.
  e.localDelta = e.localPosition - viewToLocal.mapPoint(position - delta);
  return e;
}

PointerEvent PointerEvent::down(PointerId pointer, Offset position, time::MonoTime at, PointerDeviceKind kind,
                                int buttons) {
  return make(PointerEventType::down, pointer, position, at, kind, buttons);
}

PointerEvent PointerEvent::move(PointerId pointer, Offset position, time::MonoTime at, PointerDeviceKind kind,
                                int buttons) {
  return make(PointerEventType::move, pointer, position, at, kind, buttons);
}

PointerEvent PointerEvent::up(PointerId pointer, Offset position, time::MonoTime at, PointerDeviceKind kind) {
  // Contact is over, so no button is reported as pressed; cancel does the same.
  return make(PointerEventType::up, pointer, position, at, kind, 0);
}

PointerEvent PointerEvent::cancel(PointerId pointer, Offset position, time::MonoTime at, PointerDeviceKind kind) {
  return make(PointerEventType::cancel, pointer, position, at, kind, 0);
}

PointerEvent PointerEvent::hover(PointerId pointer, Offset position, time::MonoTime at, PointerDeviceKind kind) {
  return make(PointerEventType::hover, pointer, position, at, kind, 0);
}

PointerEvent PointerEvent::scroll(PointerId pointer, Offset position, Offset scrollDelta, time::MonoTime at,
                                  PointerDeviceKind kind) {
  PointerEvent e = make(PointerEventType::scroll, pointer, position, at, kind, 0);
  e.scrollDelta = scrollDelta;
  return e;
}

const char* toString(PointerEventType type) {
  switch (type) {
    case PointerEventType::down:
      return "down";
    case PointerEventType::move:
      return "move";
    case PointerEventType::up:
      return "up";
    case PointerEventType::cancel:
      return "cancel";
    case PointerEventType::hover:
      return "hover";
    case PointerEventType::scroll:
      return "scroll";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, const PointerEvent& event) {
  return out << "PointerEvent(" << toString(event.type) << ", pointer " << event.pointer << ", at "
             << event.position << ")";
}

}  // namespace korvel::toolkit::ui
