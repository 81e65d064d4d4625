#pragma once

// Opacity: paints its child partly transparent (RenderOpacity). At 0 nothing is painted,
// but the child is still laid out and still takes taps (wrap it in IgnorePointer to stop
// that).
//   Opacity::create({.opacity = 0.6, .child = disabledButton})

#include "platform/toolkit/ui/rendering/effects/render_opacity.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct OpacityProps {
  KeyRef key;
  double opacity = 1.0;
  bool alwaysIncludeSemantics = false;
  WidgetPtr child;
};

class Opacity final : public PropsWidget<Opacity, SingleChildRenderObjectWidget, OpacityProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderOpacity>(props.opacity, props.alwaysIncludeSemantics);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    auto& r = static_cast<RenderOpacity&>(renderObject);
    r.setOpacity(props.opacity);
    r.setAlwaysIncludeSemantics(props.alwaysIncludeSemantics);
  }
};

}  // namespace korvel::toolkit::ui
