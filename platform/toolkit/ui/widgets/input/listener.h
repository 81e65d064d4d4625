#pragma once

// Listener: raw pointer events over its child, without gesture recognition.
//
//   Listener::create({.onPointerMove = [&](const PointerEvent& e) { if (std::abs(e.delta.dy) >= 1) moved(); },
//                     .behavior = HitTestBehavior::translucent,
//                     .child = sheet});
//
// The events carry the listener's local coordinates in localPosition. A move, up or cancel
// reaches the listeners that the pointer's down hit, wherever the pointer is by then.

#include "platform/toolkit/ui/rendering/pointer/render_pointer_listener.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct ListenerProps {
  KeyRef key;
  std::function<void(const PointerEvent&)> onPointerDown;
  std::function<void(const PointerEvent&)> onPointerMove;
  std::function<void(const PointerEvent&)> onPointerUp;
  std::function<void(const PointerEvent&)> onPointerCancel;
  std::function<void(const PointerEvent&)> onPointerHover;
  std::function<void(const PointerEvent&)> onPointerSignal;
  HitTestBehavior behavior = HitTestBehavior::deferToChild;
  WidgetPtr child;
};

class Listener final : public PropsWidget<Listener, SingleChildRenderObjectWidget, ListenerProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  PointerCallbacks callbacks() const;
};

}  // namespace korvel::toolkit::ui
