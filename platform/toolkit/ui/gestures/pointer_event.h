#pragma once

// PointerEvent: one input event of a finger, mouse or pen, in logical pixels of the view.
//
//   auto down = PointerEvent::down(1, Offset(10, 20), at);             // touch, primary
//   auto move = PointerEvent::move(1, Offset(10, 40), at + 8ms);
//   auto wheel = PointerEvent::scroll(0, Offset(50, 50), Offset(0, 120), at, PointerDeviceKind::mouse);
//
// The back end makes them; PointerDispatcher fills in `delta` from the pointer's previous
// event and hands each target a copy with its local coordinates (transformed()).

#include <cstdint>
#include <iosfwd>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/transform.h"

namespace korvel::toolkit::ui {

using PointerId = std::int64_t;

enum class PointerDeviceKind { touch, mouse, stylus, trackpad, unknown };

enum class PointerEventType {
  // Contact made (a finger touches, a mouse button goes down).
  down,
  // A pointer in contact moved.
  move,
  // Contact ended normally.
  up,
  // Contact ended without a meaning: the system took the pointer away (a window lost
  // the input, a palm was rejected). Gestures in progress are abandoned.
  cancel,
  // A pointer not in contact moved (a mouse over the window).
  hover,
  // A wheel or trackpad scroll; `scrollDelta` holds the amount.
  scroll,
};

// Button bits of `buttons`.
constexpr int kPrimaryButton = 0x01;    // left mouse button, touch contact, pen contact
constexpr int kSecondaryButton = 0x02;  // right mouse button, pen barrel button
constexpr int kMiddleButton = 0x04;

struct PointerEvent {
  PointerEventType type = PointerEventType::hover;
  time::MonoTime timeStamp{};
  PointerId pointer = 0;
  PointerDeviceKind kind = PointerDeviceKind::touch;
  int device = 0;
  int buttons = 0;
  // In the view's coordinates.
  Offset position;
  // Movement since this pointer's previous event (view coordinates).
  Offset delta;
  // Wheel movement of a scroll event in logical pixels (positive dy: towards the bottom).
  Offset scrollDelta;
  // In the receiving target's coordinates; equal to position/delta until transformed.
  Offset localPosition;
  Offset localDelta;

  bool isDown() const { return type == PointerEventType::down; }
  bool isMove() const { return type == PointerEventType::move; }
  bool isUp() const { return type == PointerEventType::up; }
  bool isCancel() const { return type == PointerEventType::cancel; }
  // Up or cancel: the pointer's contact ended.
  bool endsContact() const { return isUp() || isCancel(); }

  // This event with local coordinates mapped from the view's through `viewToLocal`.
  PointerEvent transformed(const Transform& viewToLocal) const;

  static PointerEvent down(PointerId pointer, Offset position, time::MonoTime at,
                           PointerDeviceKind kind = PointerDeviceKind::touch, int buttons = kPrimaryButton);
  static PointerEvent move(PointerId pointer, Offset position, time::MonoTime at,
                           PointerDeviceKind kind = PointerDeviceKind::touch, int buttons = kPrimaryButton);
  static PointerEvent up(PointerId pointer, Offset position, time::MonoTime at,
                         PointerDeviceKind kind = PointerDeviceKind::touch);
  static PointerEvent cancel(PointerId pointer, Offset position, time::MonoTime at,
                             PointerDeviceKind kind = PointerDeviceKind::touch);
  static PointerEvent hover(PointerId pointer, Offset position, time::MonoTime at,
                            PointerDeviceKind kind = PointerDeviceKind::mouse);
  static PointerEvent scroll(PointerId pointer, Offset position, Offset scrollDelta, time::MonoTime at,
                             PointerDeviceKind kind = PointerDeviceKind::mouse);
};

const char* toString(PointerEventType type);
std::ostream& operator<<(std::ostream& out, const PointerEvent& event);

}  // namespace korvel::toolkit::ui
