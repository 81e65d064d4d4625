#pragma once

// ColoredBox: fills its area with a colour behind its child (RenderColoredBox).
//   ColoredBox::create({.color = Color(0xFF0B1220), .child = page})

#include "platform/toolkit/ui/rendering/effects/render_colored_box.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct ColoredBoxProps {
  KeyRef key;
  Color color{0x00000000};
  WidgetPtr child;
};

class ColoredBox final : public PropsWidget<ColoredBox, SingleChildRenderObjectWidget, ColoredBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderColoredBox>(props.color);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    static_cast<RenderColoredBox&>(renderObject).setColor(props.color);
  }
};

}  // namespace korvel::toolkit::ui
