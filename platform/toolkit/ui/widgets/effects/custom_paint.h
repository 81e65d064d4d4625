#pragma once

// CustomPaint: draws with a CustomPainter (rendering/effects/custom_painter.h) behind its
// child and a foreground painter in front of it. A new painter that says shouldRepaint(old) == false
// keeps the picture; a painter's repaint source (an animation) repaints without a rebuild.
// Without a child the box takes `size` within its constraints.
//
//   CustomPaint::create({.painter = std::make_shared<RingPainter>(progress, green),
//                        .size = Size(220, 220)})

#include "platform/toolkit/ui/rendering/effects/render_custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct CustomPaintProps {
  KeyRef key;
  CustomPainterRef painter;
  CustomPainterRef foregroundPainter;
  Size size;
  WidgetPtr child;
};

class CustomPaint final : public PropsWidget<CustomPaint, SingleChildRenderObjectWidget, CustomPaintProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderCustomPaint>(props.painter, props.foregroundPainter, props.size);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    auto& r = static_cast<RenderCustomPaint&>(renderObject);
    r.setPainter(props.painter);
    r.setForegroundPainter(props.foregroundPainter);
    r.setPreferredSize(props.size);
  }
};

}  // namespace korvel::toolkit::ui
