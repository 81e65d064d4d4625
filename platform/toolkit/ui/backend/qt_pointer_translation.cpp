#include "platform/toolkit/ui/backend/qt_pointer_translation.h"

#include <QPointingDevice>

namespace korvel::toolkit::ui {
namespace {

PointerDeviceKind kindOf(const QPointerEvent& event) {
  const QPointingDevice* device = event.pointingDevice();
  if (device == nullptr) return PointerDeviceKind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen: return PointerDeviceKind::touch;
    case QInputDevice::DeviceType::TouchPad: return PointerDeviceKind::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush: return PointerDeviceKind::stylus;
    default: return PointerDeviceKind::mouse;
  }
}

Offset toOffset(const QPointF& p) { return {p.x(), p.y()}; }

}  // namespace

int pointerButtonsFromQt(Qt::MouseButtons buttons) {
  int bits = 0;
  if (buttons & Qt::LeftButton) bits |= kPrimaryButton;
  if (buttons & Qt::RightButton) bits |= kSecondaryButton;
  if (buttons & Qt::MiddleButton) bits |= kMiddleButton;
  return bits;
}

std::optional<PointerEvent> QtPointerTranslator::translate(const QMouseEvent& event, time::MonoTime at) {
  const QEvent::Type type = event.type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
    return std::nullopt;
  }
  const int buttons = pointerButtonsFromQt(event.buttons());
  const Offset position = toOffset(event.position());
  const int before = _buttons;
  _position = position;

  PointerEvent out;
  if (before == 0 && buttons != 0) {
    ++_pointer;
    _kind = kindOf(event);
    out = PointerEvent::down(_pointer, position, at, _kind, buttons);
  } else if (before != 0 && buttons == 0) {
    out = PointerEvent::up(_pointer, position, at, _kind);
  } else if (buttons != 0) {
    out = PointerEvent::move(_pointer, position, at, _kind, buttons);
  } else {
    if (type != QEvent::MouseMove) return std::nullopt;  // a release we never saw pressed
    _kind = kindOf(event);
    out = PointerEvent::hover(_pointer, position, at, _kind);
  }
  _buttons = buttons;
  return out;
}

std::optional<PointerEvent> QtPointerTranslator::translateWheel(const QWheelEvent& event, time::MonoTime at) {
  Offset delta;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  if (!event.pixelDelta().isNull()) {
    delta = Offset(-event.pixelDelta().x(), -event.pixelDelta().y());
    kind = PointerDeviceKind::trackpad;
  } else {
    const QPoint angle = event.angleDelta();
    delta = Offset(-angle.x() / 120.0 * kWheelNotchPixels, -angle.y() / 120.0 * kWheelNotchPixels);
  }
  if (delta == Offset()) return std::nullopt;
  _position = toOffset(event.position());
  return PointerEvent::scroll(_pointer, _position, delta, at, kind);
}

std::optional<PointerEvent> QtPointerTranslator::cancel(time::MonoTime at) {
  if (_buttons == 0) return std::nullopt;
  _buttons = 0;
  return PointerEvent::cancel(_pointer, _position, at, _kind);
}

}  // namespace korvel::toolkit::ui
