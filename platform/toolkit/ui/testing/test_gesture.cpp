#include "platform/toolkit/ui/testing/test_gesture.h"

#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::toolkit::ui {

TestGesture::TestGesture(WidgetTester& tester, PointerId pointer, Offset position, PointerDeviceKind kind, int buttons)
    : _tester(&tester), _pointer(pointer), _position(position), _kind(kind), _buttons(buttons) {
  _tester->sendPointerEvent(PointerEvent::down(_pointer, _position, _tester->now(), _kind, _buttons));
}

TestGesture::TestGesture(TestGesture&& other) noexcept
    : _tester(other._tester), _pointer(other._pointer), _position(other._position), _kind(other._kind),
      _buttons(other._buttons), _down(other._down) {
  other._down = false;
}

TestGesture::~TestGesture() {
  // A finger left on the glass would keep its arena open into the next test step.
  if (_down) cancel();
}

void TestGesture::moveTo(Offset position) {
  if (!_down) throw std::logic_error("TestGesture moved after it ended");
  _position = position;
  _tester->sendPointerEvent(PointerEvent::move(_pointer, _position, _tester->now(), _kind, _buttons));
}

void TestGesture::up() {
  if (!_down) throw std::logic_error("TestGesture lifted after it ended");
  _down = false;
  _tester->sendPointerEvent(PointerEvent::up(_pointer, _position, _tester->now(), _kind));
}

void TestGesture::cancel() {
  if (!_down) return;
  _down = false;
  _tester->sendPointerEvent(PointerEvent::cancel(_pointer, _position, _tester->now(), _kind));
}

}  // namespace korvel::toolkit::ui
