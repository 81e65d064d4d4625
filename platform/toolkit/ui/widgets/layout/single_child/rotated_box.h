#pragma once

// RotatedBox: turns its child by whole quarter turns, clockwise, before layout, so the
// rotated child takes its rotated room (RenderRotatedBox).
//   RotatedBox::create({.quarterTurns = 1, .child = sideLabel})

#include "platform/toolkit/ui/rendering/layout/single_child/render_rotated_box.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct RotatedBoxProps {
  KeyRef key;
  int quarterTurns = 0;
  WidgetPtr child;
};

class RotatedBox final : public PropsWidget<RotatedBox, SingleChildRenderObjectWidget, RotatedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderRotatedBox>(props.quarterTurns);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    static_cast<RenderRotatedBox&>(renderObject).setQuarterTurns(props.quarterTurns);
  }
};

}  // namespace korvel::toolkit::ui
