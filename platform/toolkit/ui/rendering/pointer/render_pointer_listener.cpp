#include "platform/toolkit/ui/rendering/pointer/render_pointer_listener.h"

namespace korvel::toolkit::ui {

const char* toString(HitTestBehavior behavior) {
  switch (behavior) {
    case HitTestBehavior::deferToChild:
      return "deferToChild";
    case HitTestBehavior::opaque:
      return "opaque";
    case HitTestBehavior::translucent:
      return "translucent";
  }
  return "unknown";
}

bool RenderProxyBoxWithHitTestBehavior::hitTest(BoxHitTestResult& result, Offset position) {
  if (!hasSize() || !size().contains(position)) return false;
  const bool hit = hitTestChildren(result, position) || hitTestSelf(position);
  if (hit || _behavior == HitTestBehavior::translucent) result.add(*this);
  return hit;
}

bool RenderProxyBoxWithHitTestBehavior::hitTestSelf(Offset) { return _behavior == HitTestBehavior::opaque; }

std::string RenderProxyBoxWithHitTestBehavior::debugDescribeProperties() const {
  return std::string("behavior: ") + toString(_behavior);
}

void RenderPointerListener::handleEvent(const PointerEvent& event, const HitTestEntry&) {
  // Copied: a callback may replace the callbacks (its widget rebuilt synchronously).
  const std::function<void(const PointerEvent&)>* fn = nullptr;
  switch (event.type) {
    case PointerEventType::down:
      fn = &_callbacks.onPointerDown;
      break;
    case PointerEventType::move:
      fn = &_callbacks.onPointerMove;
      break;
    case PointerEventType::up:
      fn = &_callbacks.onPointerUp;
      break;
    case PointerEventType::cancel:
      fn = &_callbacks.onPointerCancel;
      break;
    case PointerEventType::hover:
      fn = &_callbacks.onPointerHover;
      break;
    case PointerEventType::scroll:
      fn = &_callbacks.onPointerSignal;
      break;
  }
  if (fn == nullptr || !*fn) return;
  const auto callback = *fn;
  callback(event);
}

}  // namespace korvel::toolkit::ui
