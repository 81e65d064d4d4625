#pragma once

// TestGesture: one finger (or mouse) held on the view of a WidgetTester, moved by hand.
//
//   auto g = tester.startGesture({100, 400});     // down
//   g.moveBy({0, -30});
//   tester.pump(16ms);
//   g.moveTo({100, 200});
//   g.up();                                        // or g.cancel()
//
// Events carry the tester's virtual time; a gesture dropped while down sends a cancel.

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

class WidgetTester;

class TestGesture {
 public:
  TestGesture(WidgetTester& tester, PointerId pointer, Offset position, PointerDeviceKind kind, int buttons);
  ~TestGesture();
  TestGesture(TestGesture&& other) noexcept;
  TestGesture& operator=(TestGesture&&) = delete;
  TestGesture(const TestGesture&) = delete;
  TestGesture& operator=(const TestGesture&) = delete;

  void moveTo(Offset position);
  void moveBy(Offset offset) { moveTo(_position + offset); }
  void up();
  void cancel();

  Offset position() const { return _position; }
  PointerId pointer() const { return _pointer; }
  bool isDown() const { return _down; }

 private:
  WidgetTester* _tester;
  PointerId _pointer;
  Offset _position;
  PointerDeviceKind _kind;
  int _buttons;
  bool _down = true;
};

}  // namespace korvel::toolkit::ui
