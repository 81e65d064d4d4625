#pragma once

// QtPointerTranslator: turns a window's Qt mouse and wheel events into pointer events
// (gestures/pointer_event.h), keeping the state Qt's events leave implicit.
//
//   QtPointerTranslator mouse;
//   if (auto e = mouse.translate(*qtMouseEvent, executor.now())) dispatcher.handlePointerEvent(*e);
//   if (auto e = mouse.translateWheel(*qtWheelEvent, executor.now())) ...
//   if (auto e = mouse.cancel(executor.now())) ...   // the window lost the mouse mid-press
//
// - The first button pressed is a down (a new pointer id per contact, so a stale arena of
//   the previous press can never see the next one); more buttons pressed or released while
//   one stays down are moves with the new button set; the last button released is an up.
// - Movement with a button held is a move, without one a hover.
// - Qt's double-click events repeat a press already reported and are ignored.
// - Mouse events that Qt made from touch keep the touch kind; pens are styluses.
// - Wheels: a pixel delta (trackpads) is used as is, else each notch (120 units of angle)
//   scrolls kWheelNotchPixels; the sign is turned so that positive dy scrolls towards the
//   bottom.
// Positions are the events' window positions, which are logical pixels.

#include <optional>

#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

class QtPointerTranslator {
 public:
  // Three lines of 20 logical pixels per notch, the usual desktop setting.
  static constexpr double kWheelNotchPixels = 60.0;

  std::optional<PointerEvent> translate(const QMouseEvent& event, time::MonoTime at);
  std::optional<PointerEvent> translateWheel(const QWheelEvent& event, time::MonoTime at);
  // A cancel of the contact in progress; none when no button is held.
  std::optional<PointerEvent> cancel(time::MonoTime at);

  bool inContact() const { return _buttons != 0; }
  PointerId currentPointer() const { return _pointer; }

 private:
  PointerId _pointer = 1;
  int _buttons = 0;
  Offset _position;
  PointerDeviceKind _kind = PointerDeviceKind::mouse;
};

// Our button bits for Qt's buttons.
int pointerButtonsFromQt(Qt::MouseButtons buttons);

}  // namespace korvel::toolkit::ui
