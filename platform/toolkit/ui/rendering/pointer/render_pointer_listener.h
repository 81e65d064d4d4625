#pragma once

// The render objects behind Listener and GestureDetector: boxes that take part in hit
// testing as their behaviour says and hand the raw pointer events that reach them to
// callbacks.
//
// HitTestBehavior, for a pointer inside the box:
//   deferToChild  hit only where a child is hit (taps on empty space go through);
//   opaque        always hit; what lies behind (an earlier sibling in a stack) is not;
//   translucent   always receives the event, yet what lies behind is still hit too.

#include <functional>

#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

enum class HitTestBehavior { deferToChild, opaque, translucent };

const char* toString(HitTestBehavior behavior);

class RenderProxyBoxWithHitTestBehavior : public RenderProxyBox {
 public:
  explicit RenderProxyBoxWithHitTestBehavior(HitTestBehavior behavior) : _behavior(behavior) {}

  HitTestBehavior behavior() const { return _behavior; }
  void setBehavior(HitTestBehavior behavior) { _behavior = behavior; }

  bool hitTest(BoxHitTestResult& result, Offset position) override;

 protected:
  bool hitTestSelf(Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  HitTestBehavior _behavior;
};

// The events are in this box's coordinates (localPosition); position is the view's.
struct PointerCallbacks {
  std::function<void(const PointerEvent&)> onPointerDown;
  std::function<void(const PointerEvent&)> onPointerMove;
  std::function<void(const PointerEvent&)> onPointerUp;
  std::function<void(const PointerEvent&)> onPointerCancel;
  std::function<void(const PointerEvent&)> onPointerHover;
  // Wheel and trackpad scrolls.
  std::function<void(const PointerEvent&)> onPointerSignal;
};

class RenderPointerListener final : public RenderProxyBoxWithHitTestBehavior {
 public:
  explicit RenderPointerListener(PointerCallbacks callbacks = {},
                                 HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : RenderProxyBoxWithHitTestBehavior(behavior), _callbacks(std::move(callbacks)) {}

  const PointerCallbacks& callbacks() const { return _callbacks; }
  void setCallbacks(PointerCallbacks callbacks) { _callbacks = std::move(callbacks); }

  void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;

 private:
  PointerCallbacks _callbacks;
};

}  // namespace korvel::toolkit::ui
